// Reading an existing archive: its end record, and a walk over its central
// directory that passes by the entries a new one replaces. Anything that does
// not hold together as a single-disk ZIP archive is refused, with what is
// wrong with it.
#ifndef ZIPMOVE_OLD_ARCHIVE_H
#define ZIPMOVE_OLD_ARCHIVE_H

#include "seam/dos.h"
#include "zip_format.h"

enum class ArchiveProblem : uint8_t {
    none,
    unreadable,
    noEndRecord,
    spansDisks,
    needsZip64,
    directoryDamaged,
    entryDamaged,
};

// A few words that say what is wrong.
const char* archiveProblemText(ArchiveProblem problem);

struct ArchiveEnd {
    uint16_t entries;
    uint32_t directoryOffset;
    uint32_t directorySize;
    uint32_t place;
    uint16_t commentLength;
    // The records name their entries in the order the entries stand in.
    bool inOrder;
    // Where the first entry begins: what stands before it (a
    // self-extracting program) is kept in front of the entries.
    uint32_t firstEntry;
};

// The end record is the last one whose comment reaches the end of the file
// exactly and whose central directory reads back whole: its records where
// it says, as many as it says, up to the end record.
ArchiveProblem readArchiveEnd(DosHandle archive, ArchiveEnd* end);

struct DirectoryWalk {
    uint32_t place;
    uint16_t recordsLeft;
    // The record last given, where it stood, and how many bytes its entry
    // takes: from its local header up to the next entry, or to the central
    // directory after the last, so that any data descriptor goes with it.
    uint8_t record[centralRecordSize];
    uint32_t recordPlace;
    uint32_t entryLength;
    ArchiveProblem problem;
};

enum WalkStep : uint8_t {
    walkRecord,
    walkEnd,
    walkDamaged,
};

void startWalk(const ArchiveEnd& end, DirectoryWalk* walk);
// Moves on to the next record whose name is not the replaced one
// (compared ignoring case); walkDamaged with walk->problem set.
WalkStep nextKeptRecord(DosHandle archive, const ArchiveEnd& end, const char* replacedName,
                        uint16_t replacedLength, DirectoryWalk* walk);
// The record's name, extra field and comment, which follow its fixed part.
uint32_t recordTailLength(const uint8_t* record);

#endif
