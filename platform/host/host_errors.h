// DOS error codes for host failures.
#ifndef REQSRV_PLATFORM_HOST_HOST_ERRORS_H
#define REQSRV_PLATFORM_HOST_HOST_ERRORS_H

#include "seam/dos_codes.h"

#include <stdint.h>

namespace host {

// The DOS error code (from dos_codes.h) for an errno value.
uint16_t dosErrorOf(int error);

// Whether an errno value says that the device or file system failed (an
// I/O error, a medium or a network file system gone) rather than anything
// about the name: such a failure is no answer to "is it there?". Its DOS
// code is a device failure's, from 150 on.
bool isDeviceError(int error);

}

#endif
