// DOS names over host names: a name is looked up case-blind in its host
// directory, an exact match first, as DOS finds names whatever their case.
#ifndef REQSRV_PLATFORM_HOST_HOST_NAME_LOOKUP_H
#define REQSRV_PLATFORM_HOST_HOST_NAME_LOOKUP_H

#include "host_drives.h"

namespace host {

// Keeps a handle in reserve for the directory listings.
void setUpNameLookup();

// Appends "/" and the entry for a name (nameLength bytes) to the directory
// in hostPath: the name itself when it exists, else the case-blind match,
// the first in byte order when several match, else (for the last component
// of a path, in a directory that exists) the name as given. False when no
// entry fits or none may stand for the name.
bool appendEntry(HostPath hostPath, size_t& length, const char* name, size_t nameLength, bool last);

}

#endif
