// DOS drive letters over host directories, and DOS names over host names.
// REQSRV_DRIVES maps letters to directories ("C=/srv/bbs;D=/mnt/d");
// without it C: is the host's root. Names are looked up case-blind,
// component by component, an exact match first. Every path lives in fixed
// static storage: nothing here allocates.
#ifndef REQSRV_PLATFORM_HOST_HOST_DRIVES_H
#define REQSRV_PLATFORM_HOST_HOST_DRIVES_H

#include <limits.h>
#include <stddef.h>
#include <stdint.h>

namespace host {

// Room for any host path, its NUL included.
const size_t hostPathCapacity = PATH_MAX;
typedef char HostPath[hostPathCapacity];

void setUpDrives();
// The drive that holds the current directory (0 is A), or -1 when no mapped
// drive holds it: then every path without a drive of its own fails with 3.
int currentDrive();
bool driveMapped(int drive);
// The current directory of a drive in DOS form, without a leading "\", into
// directory; false when it does not fit in capacity bytes with its NUL.
bool currentDirectory(int drive, char* directory, size_t capacity);

// The host path for a DOS path. Gives 0, or 3 when the drive is not mapped,
// a directory of the path is missing or the host path would not fit; the
// last component may be missing.
uint16_t resolvePath(const char* dosPath, HostPath hostPath);

// A host directory (length bytes, not NUL-terminated) in DOS form on the
// drive that holds it, into dosPath; false when no drive holds it or the
// form does not fit in capacity bytes with its NUL.
bool dosFormOf(const char* hostDirectory, size_t length, char* dosPath, size_t capacity);

}

#endif
