// Reading an existing archive: its end record, and a walk over its central
// directory that passes by the entries a new one replaces. Anything that does
// not hold together as a single-disk ZIP archive counts as damaged.
#ifndef ZIPMOVE_OLD_ARCHIVE_H
#define ZIPMOVE_OLD_ARCHIVE_H

#include "dos.h"
#include "zip_format.h"

struct ArchiveEnd {
    uint16_t entries;
    uint32_t directoryOffset;
    uint32_t directorySize;
    uint32_t place;
    uint16_t commentLength;
};

bool readArchiveEnd(DosHandle archive, ArchiveEnd* end);

struct DirectoryWalk {
    uint32_t place;
    uint16_t recordsLeft;
    // The record last given, where it stood, and how many bytes its entry
    // (local header, data and any descriptor) takes.
    uint8_t record[centralRecordSize];
    uint32_t recordPlace;
    uint32_t entryLength;
};

enum WalkStep : uint8_t {
    walkRecord,
    walkEnd,
    walkDamaged,
};

void startWalk(const ArchiveEnd& end, DirectoryWalk* walk);
// Moves on to the next record whose name is not the replaced one
// (compared ignoring case).
WalkStep nextKeptRecord(DosHandle archive, const ArchiveEnd& end, const char* replacedName,
                        uint16_t replacedLength, DirectoryWalk* walk);
// The record's name, extra field and comment, which follow its fixed part.
uint32_t recordTailLength(const uint8_t* record);

#endif
