// Puts one file into a ZIP archive, deflated or, when that would not make
// it smaller, stored, keeping the archive's other
// entries. The run takes its turn on the archive first. The new archive is
// written beside the old one under a temporary name of its own, made new,
// and takes the old one's place only when it is whole.
#ifndef ZIPMOVE_ARCHIVE_UPDATE_H
#define ZIPMOVE_ARCHIVE_UPDATE_H

#include "old_archive.h"
#include "pack_request.h"

enum class PackFailure : uint8_t {
    none,
    // Started inside a turn that the archive's folder does not hold.
    turnNotHeld,
    // The folder's turn cannot be taken (its record cannot be written).
    turnUnavailable,
    // The archive and the file are one file, under whatever names.
    archiveIsFile,
    fileUnreadable,
    // 2 GiB or more: no archive within reach of a seek can hold it.
    fileTooLarge,
    // DOS has too little memory for the compressor's tables.
    outOfMemory,
    archiveUnusable,
    archiveUnwritable,
    // Every temporary name is taken.
    noTemporaryName,
    // With the new entry the archive would need ZIP64 records.
    tooManyEntries,
    archiveTooLarge,
    archiveNotReplaced,
    // The old archive is gone and the new one kept its temporary name.
    archiveLeftTemporary,
    fileNotRemoved,
};

// request.temporary receives the temporary name the new archive has. On a
// failure *problem receives what is wrong with the archive (for
// archiveUnusable); on success it is left as it is.
PackFailure packFile(PackRequest& request, ArchiveProblem* problem);

#endif
