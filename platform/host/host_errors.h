// DOS error codes for host failures.
#ifndef REQSRV_PLATFORM_HOST_HOST_ERRORS_H
#define REQSRV_PLATFORM_HOST_HOST_ERRORS_H

#include <stdint.h>

namespace host {

enum : uint16_t {
    dosFileNotFound = 2,
    dosPathNotFound = 3,
    dosTooManyOpenFiles = 4,
    dosAccessDenied = 5,
    dosInvalidHandle = 6,
    dosOutOfMemory = 8,
    dosInvalidDrive = 15,
    dosDiskFull = 101,
    dosWriteProtected = 150,
    dosDriveNotReady = 152,
    dosGeneralFailure = 162,
};

uint16_t dosErrorOf(int error);

}

#endif
