// DOS names over host names: a name is looked up case-blind in its host
// directory, as DOS finds names whatever their case. Within one run a name
// keeps standing for the entry it was first found as, so that a path found
// as written and looked up again in upper case (as the full form of a path
// is) names the same files. Each directory is listed at most once a run:
// its names are kept as the run's own index.
#ifndef REQSRV_PLATFORM_HOST_HOST_NAME_LOOKUP_H
#define REQSRV_PLATFORM_HOST_HOST_NAME_LOOKUP_H

#include "host_drives.h"

#include <sys/stat.h>

namespace host {

// Keeps a handle in reserve for the directory listings.
void setUpNameLookup();

// Opens a directory for the host's own use, taking the reserve handle when
// the program's files have used up all the others; -1 and errno when it
// cannot be opened.
int openOwnDirectory(const char* path, int flags);
void closeOwnDirectory(int descriptor);

enum class Lookup { found, missing, refused, failed };

// Looks up a name (nameLength bytes) in the directory whose host path is the
// first length bytes of path and whose lstat status is directory: the entry
// the name was found as before in this run, else the name itself, else its
// upper-case form (which sorts first of all the names that match it
// case-blind), else the case-blind match first in byte order. found appends
// "/" and the entry to path and gives its lstat status; missing when no
// entry matches; refused when none was found and the directory cannot be
// listed, so that one may exist; failed when the device or the host failed
// while the entry or the directory was looked at (host_errors.h), errno
// saying how.
Lookup appendEntry(HostPath path, size_t& length, const struct stat& directory, const char* name, size_t nameLength,
                   struct stat* status);

}

#endif
