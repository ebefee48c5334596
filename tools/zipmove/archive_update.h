// Puts one file into a ZIP archive, deflated or, when that would not make
// it smaller, stored, keeping the archive's other
// entries. The new archive is written beside the old one under a temporary
// name and takes the old one's place only when it is whole.
#ifndef ZIPMOVE_ARCHIVE_UPDATE_H
#define ZIPMOVE_ARCHIVE_UPDATE_H

#include "pack_request.h"

enum class PackFailure : uint8_t {
    none,
    fileUnreadable,
    // DOS has too little memory for the compressor's tables.
    outOfMemory,
    archiveUnusable,
    archiveUnwritable,
    archiveNotReplaced,
    // The old archive is gone and the new one kept its temporary name.
    archiveLeftTemporary,
    fileNotRemoved,
};

PackFailure packFile(const PackRequest& request);

#endif
