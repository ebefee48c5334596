// Host directories in DOS form, as the program sees the host's PATH.
#ifndef REQSRV_PLATFORM_HOST_HOST_DOS_FORM_H
#define REQSRV_PLATFORM_HOST_HOST_DOS_FORM_H

#include <stddef.h>

namespace host {

// A host directory (length bytes, not NUL-terminated) in DOS form on the
// drive that holds it, into dosPath; false when no drive holds it or the
// form does not fit in capacity bytes with its NUL.
bool dosFormOf(const char* hostDirectory, size_t length, char* dosPath, size_t capacity);

}

#endif
