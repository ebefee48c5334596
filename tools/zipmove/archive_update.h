// Puts one file into a ZIP archive, stored, keeping the archive's other
// entries. The new archive is written beside the old one under a temporary
// name and takes the old one's place only when it is whole.
#ifndef ZIPMOVE_ARCHIVE_UPDATE_H
#define ZIPMOVE_ARCHIVE_UPDATE_H

#include "pack_request.h"

enum class PackFailure : uint8_t {
    none,
    fileUnreadable,
    archiveUnusable,
    archiveUnwritable,
    archiveNotReplaced,
    // The old archive is gone and the new one kept its temporary name.
    archiveLeftTemporary,
    fileNotRemoved,
};

PackFailure packFile(const PackRequest& request);

#endif
