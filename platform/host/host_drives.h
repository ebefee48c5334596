// DOS drive letters over host directories. REQSRV_DRIVES maps letters to
// directories ("C=/srv/bbs;D=/mnt/d"); without it C: is the host's root.
// A DOS path resolves component by component, each name looked up as
// host_name_lookup.h does. Every path lives in fixed static storage:
// nothing here allocates.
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

// The drive whose directory holds a canonical host path, the longest match
// winning; -1 when none does. Its directory is the path's first
// driveRootLength(drive) bytes.
int driveHolding(const char* path, size_t length);
size_t driveRootLength(int drive);

// The canonical form of a path (length bytes) into form, empty for the
// host's root; the path itself when it has none. Gives its length, or -1
// when the path does not fit.
long canonicalForm(const char* path, size_t length, HostPath form);

// Appends "/" and a name to a path of the given capacity; false when it
// does not fit with its NUL.
bool appendComponent(char* path, size_t& length, size_t capacity, const char* name, size_t nameLength);
// The components of a host path below a root, each as "/" and a name,
// empty ones left out, appended to out.
bool addHostComponents(const char* path, size_t length, char* out, size_t& outLength, size_t capacity);

}

#endif
