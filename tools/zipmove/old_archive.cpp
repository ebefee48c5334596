#include "old_archive.h"
#include "text/letter_case.h"

#include "file_io.h"
#include "path_names.h"

namespace {

// The records read are static working storage.
const uint16_t scanSize = 512;
uint8_t scanBytes[scanSize];
uint8_t localBytes[localHeaderSize];
uint8_t endBytes[endRecordSize];
uint8_t otherRecord[centralRecordSize];
char nameBytes[pathCapacity];

// Values that mean the real one sits in a ZIP64 record, which no archive
// made on DOS needs.
const uint16_t largeCount = 0xFFFF;
const uint32_t largeValue = 0xFFFFFFFFUL;

bool isEndRecordAt(const uint8_t* bytes, uint32_t place, uint32_t length)
{
    if (readLittle32(bytes + signaturePlace) != endRecordSignature)
        return false;
    return place + endRecordSize + readLittle16(bytes + endCommentLength) == length;
}

// The end record is last but for a comment of up to 65535 bytes: scans
// backwards from highest, window by window, for the next signature whose
// comment reaches the end exactly.
ArchiveProblem findEndRecord(DosHandle archive, uint32_t length, uint32_t highest, uint32_t* place,
                             uint8_t* record)
{
    uint32_t reach = endRecordSize + commentLimit;
    uint32_t lowest = length > reach ? length - reach : 0;
    if (highest < lowest)
        return ArchiveProblem::noEndRecord;
    for (;;) {
        uint32_t start = highest - lowest > scanSize - endRecordSize ? highest - (scanSize - endRecordSize) : lowest;
        uint16_t count = static_cast<uint16_t>(highest - start + endRecordSize);
        if (!seekTo(archive, start) || !readWhole(archive, scanBytes, count))
            return ArchiveProblem::unreadable;
        for (uint16_t offset = static_cast<uint16_t>(count - endRecordSize);; --offset) {
            if (isEndRecordAt(scanBytes + offset, start + offset, length)) {
                for (uint16_t i = 0; i < endRecordSize; ++i)
                    record[i] = scanBytes[offset + i];
                *place = start + offset;
                return ArchiveProblem::none;
            }
            if (offset == 0)
                break;
        }
        if (start == lowest)
            return ArchiveProblem::noEndRecord;
        highest = start - 1;
    }
}

bool readCentralRecord(DosHandle archive, uint32_t place, uint8_t* record)
{
    if (!seekTo(archive, place) || !readWhole(archive, record, centralRecordSize))
        return false;
    return readLittle32(record + signaturePlace) == centralRecordSignature;
}

// The record at the file pointer, its tail read past rather than sought
// over: a walk through the whole directory reads it straight on.
bool readNextRecord(DosHandle archive, uint8_t* record)
{
    if (!readWhole(archive, record, centralRecordSize) ||
        readLittle32(record + signaturePlace) != centralRecordSignature)
        return false;
    for (uint32_t tail = recordTailLength(record); tail > 0;) {
        uint16_t step = tail < scanSize ? static_cast<uint16_t>(tail) : scanSize;
        if (!readWhole(archive, scanBytes, step))
            return false;
        tail -= step;
    }
    return true;
}

// The end record's fields, and whether they can describe this file. An
// archive of no entries is the end record alone: one standing after other
// bytes is taken for part of a comment.
ArchiveProblem readEndFields(const uint8_t* record, uint32_t place, ArchiveEnd* end)
{
    end->place = place;
    end->entries = readLittle16(record + endEntries);
    end->directorySize = readLittle32(record + endDirectorySize);
    end->directoryOffset = readLittle32(record + endDirectoryOffset);
    end->commentLength = readLittle16(record + endCommentLength);
    end->inOrder = true;
    end->firstEntry = end->directoryOffset;
    if (end->entries == largeCount || readLittle16(record + endEntriesOnDisk) == largeCount ||
        end->directorySize == largeValue || end->directoryOffset == largeValue)
        return ArchiveProblem::needsZip64;
    if (readLittle16(record + endDiskNumber) != 0 || readLittle16(record + endDirectoryDisk) != 0 ||
        readLittle16(record + endEntriesOnDisk) != end->entries)
        return ArchiveProblem::spansDisks;
    if (end->directorySize > place || end->directoryOffset != place - end->directorySize)
        return ArchiveProblem::directoryDamaged;
    if (end->entries == 0 && place != 0)
        return ArchiveProblem::directoryDamaged;
    return ArchiveProblem::none;
}

ArchiveProblem checkRecord(const uint8_t* record, uint32_t directoryOffset)
{
    uint32_t offset = readLittle32(record + centralLocalOffset);
    if (offset == largeValue || readLittle32(record + centralCompressedSize) == largeValue ||
        readLittle32(record + centralSize) == largeValue)
        return ArchiveProblem::needsZip64;
    if (readLittle16(record + centralDiskStart) != 0)
        return ArchiveProblem::spansDisks;
    return offset < directoryOffset ? ArchiveProblem::none : ArchiveProblem::directoryDamaged;
}

// Reads every record once: each where the one before ends, the last ending
// at the end record.
ArchiveProblem checkDirectory(DosHandle archive, ArchiveEnd* end)
{
    uint32_t place = end->directoryOffset;
    uint32_t previous = 0;
    if (!seekTo(archive, place))
        return ArchiveProblem::unreadable;
    for (uint16_t i = 0; i < end->entries; ++i) {
        if (!readNextRecord(archive, otherRecord))
            return ArchiveProblem::directoryDamaged;
        uint32_t length = centralRecordSize + recordTailLength(otherRecord);
        if (length > end->place - place)
            return ArchiveProblem::directoryDamaged;
        ArchiveProblem problem = checkRecord(otherRecord, end->directoryOffset);
        if (problem != ArchiveProblem::none)
            return problem;
        uint32_t offset = readLittle32(otherRecord + centralLocalOffset);
        if (i > 0 && offset <= previous)
            end->inOrder = false;
        if (offset < end->firstEntry)
            end->firstEntry = offset;
        previous = offset;
        place += length;
    }
    return place == end->place ? ArchiveProblem::none : ArchiveProblem::directoryDamaged;
}

bool nameIs(DosHandle archive, const uint8_t* record, const char* name, uint16_t length, bool* same)
{
    *same = false;
    if (readLittle16(record + centralNameLength) != length)
        return true;
    if (length > sizeof nameBytes || !readWhole(archive, nameBytes, length))
        return false;
    *same = sameIgnoringCase(TextSpan{nameBytes, length}, TextSpan{name, length});
    return true;
}

// Where the entry after the one at offset begins, or the central directory
// after the last. In order, that is the next record's; otherwise the
// nearest of all.
bool nextEntryPlace(DosHandle archive, const ArchiveEnd& end, const DirectoryWalk& walk, uint32_t offset,
                    uint32_t* next)
{
    *next = end.directoryOffset;
    if (end.inOrder) {
        if (walk.recordsLeft == 0)
            return true;
        if (!readCentralRecord(archive, walk.place, otherRecord))
            return false;
        *next = readLittle32(otherRecord + centralLocalOffset);
        return true;
    }
    if (!seekTo(archive, end.directoryOffset))
        return false;
    for (uint16_t i = 0; i < end.entries; ++i) {
        if (!readNextRecord(archive, otherRecord))
            return false;
        uint32_t other = readLittle32(otherRecord + centralLocalOffset);
        if (other > offset && other < *next)
            *next = other;
    }
    return true;
}

// Everything from the local header up to the next entry: the header, the
// data the central record gives the size of, and whatever descriptor
// follows, in any of its forms, copied as it stands.
ArchiveProblem entryLength(DosHandle archive, const ArchiveEnd& end, DirectoryWalk* walk)
{
    uint32_t offset = readLittle32(walk->record + centralLocalOffset);
    uint32_t dataSize = readLittle32(walk->record + centralCompressedSize);
    uint32_t next = 0;
    if (!nextEntryPlace(archive, end, *walk, offset, &next))
        return ArchiveProblem::unreadable;
    if (!seekTo(archive, offset) || !readWhole(archive, localBytes, localHeaderSize))
        return ArchiveProblem::unreadable;
    if (readLittle32(localBytes + signaturePlace) != localHeaderSignature)
        return ArchiveProblem::entryDamaged;
    uint32_t room = next - offset;
    uint32_t headerLength = static_cast<uint32_t>(localHeaderSize) + readLittle16(localBytes + localNameLength) +
                            readLittle16(localBytes + localExtraLength);
    if (headerLength > room || dataSize > room - headerLength)
        return ArchiveProblem::entryDamaged;
    walk->entryLength = room;
    return ArchiveProblem::none;
}

} // namespace

const char* archiveProblemText(ArchiveProblem problem)
{
    switch (problem) {
    case ArchiveProblem::none:
        break;
    case ArchiveProblem::unreadable:
        return "it cannot be read";
    case ArchiveProblem::noEndRecord:
        return "no end record";
    case ArchiveProblem::spansDisks:
        return "it spans several disks";
    case ArchiveProblem::needsZip64:
        return "it needs ZIP64 records";
    case ArchiveProblem::directoryDamaged:
        return "its central directory is damaged";
    case ArchiveProblem::entryDamaged:
        return "an entry is damaged";
    }
    return "";
}

// A candidate that does not hold together may be bytes of a comment: the
// one before it is tried. When none holds, the last candidate's problem is
// the one told.
ArchiveProblem readArchiveEnd(DosHandle archive, ArchiveEnd* end)
{
    uint32_t length = 0;
    if (!lengthOf(archive, &length))
        return ArchiveProblem::unreadable;
    if (length < endRecordSize)
        return ArchiveProblem::noEndRecord;
    ArchiveProblem told = ArchiveProblem::noEndRecord;
    uint32_t highest = length - endRecordSize;
    for (;;) {
        uint32_t place = 0;
        ArchiveProblem found = findEndRecord(archive, length, highest, &place, endBytes);
        if (found == ArchiveProblem::unreadable)
            return found;
        if (found != ArchiveProblem::none)
            return told;
        ArchiveProblem problem = readEndFields(endBytes, place, end);
        if (problem == ArchiveProblem::none)
            problem = checkDirectory(archive, end);
        if (problem == ArchiveProblem::none)
            return problem;
        if (told == ArchiveProblem::noEndRecord)
            told = problem;
        if (place == 0)
            return told;
        highest = place - 1;
    }
}

uint32_t recordTailLength(const uint8_t* record)
{
    return static_cast<uint32_t>(readLittle16(record + centralNameLength)) +
           readLittle16(record + centralExtraLength) + readLittle16(record + centralCommentLength);
}

void startWalk(const ArchiveEnd& end, DirectoryWalk* walk)
{
    walk->place = end.directoryOffset;
    walk->recordsLeft = end.entries;
    walk->recordPlace = 0;
    walk->entryLength = 0;
    walk->problem = ArchiveProblem::none;
}

WalkStep nextKeptRecord(DosHandle archive, const ArchiveEnd& end, const char* replacedName,
                        uint16_t replacedLength, DirectoryWalk* walk)
{
    walk->problem = ArchiveProblem::directoryDamaged;
    while (walk->recordsLeft > 0) {
        --walk->recordsLeft;
        uint32_t left = end.place - walk->place;
        if (!readCentralRecord(archive, walk->place, walk->record))
            return walkDamaged;
        uint32_t recordLength = centralRecordSize + recordTailLength(walk->record);
        if (recordLength > left)
            return walkDamaged;
        walk->recordPlace = walk->place;
        walk->place += recordLength;
        bool replaced = false;
        if (!nameIs(archive, walk->record, replacedName, replacedLength, &replaced))
            return walkDamaged;
        if (replaced)
            continue;
        walk->problem = entryLength(archive, end, walk);
        return walk->problem == ArchiveProblem::none ? walkRecord : walkDamaged;
    }
    if (walk->place != end.place)
        return walkDamaged;
    walk->problem = ArchiveProblem::none;
    return walkEnd;
}
