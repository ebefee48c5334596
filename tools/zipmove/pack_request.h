// What the command tail asks for: "-m ARCHIVE FILE" moves FILE into the
// archive, "ARCHIVE FILE" stores it and keeps it.
#ifndef ZIPMOVE_PACK_REQUEST_H
#define ZIPMOVE_PACK_REQUEST_H

#include "path_names.h"

struct PackRequest {
    bool moveFile;
    char archive[pathCapacity];
    char temporary[pathCapacity];
    char file[pathCapacity];
};

// Words are cut at every character from 0 to 32. False for any other form,
// and for names that cannot be used: too long, or a file without a name.
// The temporary name is the first one a run tries.
bool readPackRequest(const char* tail, uint16_t length, PackRequest* request);

#endif
