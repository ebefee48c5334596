// DOS error codes for host failures.
#ifndef REQSRV_PLATFORM_HOST_HOST_ERRORS_H
#define REQSRV_PLATFORM_HOST_HOST_ERRORS_H

#include "seam/dos_codes.h"

#include <stdint.h>

namespace host {

// The DOS error code (from dos_codes.h) for an errno value.
uint16_t dosErrorOf(int error);

// Whether an errno value of a failed lookup (stat, lstat, fstatat) says
// that the name is not there: no such entry or folder, a name too long or
// a loop of links, or a folder the user may not search. Any other failure
// (an I/O error, a stale or lost network file system, a medium gone, even
// ENOMEM, which a failing disk gives on ext4) is no answer to "is it
// there?", and dosErrorOf gives its code.
bool saysNotThere(int error);
// The same for a folder that was to be listed, where running out of
// handles too leaves it unlisted rather than failed.
bool leavesUnlisted(int error);

}

#endif
