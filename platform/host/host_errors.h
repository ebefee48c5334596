// DOS error codes for host failures.
#ifndef REQSRV_PLATFORM_HOST_HOST_ERRORS_H
#define REQSRV_PLATFORM_HOST_HOST_ERRORS_H

#include "seam/dos_codes.h"

#include <stdint.h>

namespace host {

// The DOS error code (from dos_codes.h) for an errno value.
uint16_t dosErrorOf(int error);

}

#endif
