// What the command tail asks for: "[OPTIONS] ARCHIVE FILE" puts FILE into
// the archive, and with -m removes it.
#ifndef ZIPMOVE_PACK_REQUEST_H
#define ZIPMOVE_PACK_REQUEST_H

#include "path_names.h"

struct PackRequest {
    bool moveFile;
    // Only the help text is asked for; the names are not read.
    bool help;
    uint8_t level;
    char archive[pathCapacity];
    char temporary[pathCapacity];
    char file[pathCapacity];
};

// Words are cut at every character from 0 to 32; the options are those of
// command_options.h, ZIPMOVE's first. False for any other form, and for
// names that cannot be used: too long, or a file without a name. The
// temporary name is the first one a run tries.
bool readPackRequest(const char* tail, uint16_t length, PackRequest* request);

#endif
