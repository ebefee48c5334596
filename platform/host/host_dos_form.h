// Host directories in DOS form, as the program sees the host's PATH.
#ifndef REQSRV_PLATFORM_HOST_HOST_DOS_FORM_H
#define REQSRV_PLATFORM_HOST_HOST_DOS_FORM_H

#include <stddef.h>

namespace host {

// A host directory (length bytes, not NUL-terminated) in DOS form on the
// drive that holds it, into dosPath; false when no drive holds it or the
// form does not fit in capacity bytes with its NUL.
bool dosFormOf(const char* hostDirectory, size_t length, char* dosPath, size_t capacity);

// PATH in the DOS list form: ";" between entries, each a DOS path, in
// *list: the value itself when it is in that form, else made in searchPath
// (capacity bytes). Directories on no mapped drive cannot be named and are
// left out. False when the list does not fit.
bool dosSearchPath(const char* value, char* searchPath, size_t capacity, const char** list, size_t* length);

}

#endif
