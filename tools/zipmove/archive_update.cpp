#include "archive_update.h"
#include "dos_codes.h"
#include "bounded_text.h"

#include "deflate_memory.h"
#include "deflate_stream.h"
#include "file_io.h"
#include "old_archive.h"
#include "zip_format.h"

namespace {

// Every place in the new archive must stay within reach of a seek.
const uint32_t archiveLimit = 0x7FFFFFFFUL;
// With the new entry the count stays below FFFFh, the value that means ZIP64.
const uint16_t maximumKept = 0xFFFD;

struct PackState {
    DosHandle file;
    bool fileOpen;
    DosHandle oldArchive;
    bool oldOpen;
    DosHandle newArchive;
    bool newOpen;
    bool temporaryMade;
    bool hadOldArchive;
    ArchiveEnd oldEnd;
    NewEntry entry;
    uint32_t written;
    uint16_t entries;
    // The level the tables allow, which may be below the one asked for.
    uint8_t level;
};

PackState state;
DirectoryWalk walk;
uint8_t recordBytes[centralRecordSize];

void resetState()
{
    state.fileOpen = false;
    state.oldOpen = false;
    state.newOpen = false;
    state.temporaryMade = false;
    state.hadOldArchive = false;
    state.written = 0;
    state.entries = 0;
}

void closeIfOpen(DosHandle handle, bool* open)
{
    if (*open)
        dosClose(handle);
    *open = false;
}

// Puts everything back as it was before the run.
PackFailure abandon(const PackRequest& request, PackFailure failure)
{
    closeIfOpen(state.newArchive, &state.newOpen);
    closeIfOpen(state.oldArchive, &state.oldOpen);
    closeIfOpen(state.file, &state.fileOpen);
    if (state.temporaryMade)
        dosDelete(request.temporary);
    state.temporaryMade = false;
    return failure;
}

bool grow(uint32_t amount)
{
    if (amount > archiveLimit - state.written)
        return false;
    state.written += amount;
    return true;
}

PackFailure failureOf(CopyOutcome outcome, PackFailure onRead)
{
    if (outcome == copyReadFailed)
        return onRead;
    return outcome == copyWriteFailed ? PackFailure::archiveUnwritable : PackFailure::none;
}

PackFailure measureFile(const PackRequest& request)
{
    if (dosOpenForReading(request.file, &state.file) != 0)
        return PackFailure::fileUnreadable;
    state.fileOpen = true;
    NewEntry& entry = state.entry;
    entry.name = request.file + nameStart(request.file);
    entry.nameLength = literal(entry.name).length;
    if (dosFileDateTime(state.file, &entry.date, &entry.time) != 0)
        return PackFailure::fileUnreadable;
    if (!measureRest(state.file, &entry.size, &entry.crc))
        return PackFailure::fileUnreadable;
    return PackFailure::none;
}

// A missing archive is simply a new one.
PackFailure openOldArchive(const PackRequest& request)
{
    uint16_t code = dosOpenForReading(request.archive, &state.oldArchive);
    if (code == codeFileNotFound || code == codePathNotFound)
        return PackFailure::none;
    if (code != 0)
        return PackFailure::archiveUnusable;
    state.oldOpen = true;
    state.hadOldArchive = true;
    if (!readArchiveEnd(state.oldArchive, &state.oldEnd))
        return PackFailure::archiveUnusable;
    return PackFailure::none;
}

PackFailure createTemporary(const PackRequest& request)
{
    dosDelete(request.temporary);
    if (dosCreate(request.temporary, &state.newArchive) != 0)
        return PackFailure::archiveUnwritable;
    state.temporaryMade = true;
    state.newOpen = true;
    return PackFailure::none;
}

PackFailure copyKeptEntries()
{
    startWalk(state.oldEnd, &walk);
    for (;;) {
        WalkStep step = nextKeptRecord(state.oldArchive, state.oldEnd, state.entry.name,
                                       state.entry.nameLength, &walk);
        if (step == walkEnd)
            return PackFailure::none;
        if (step == walkDamaged)
            return PackFailure::archiveUnusable;
        if (state.entries >= maximumKept || !grow(walk.entryLength))
            return PackFailure::archiveUnwritable;
        if (!seekTo(state.oldArchive, readLittle32(walk.record + centralLocalOffset)))
            return PackFailure::archiveUnusable;
        CopyOutcome outcome = copyBytes(state.oldArchive, state.newArchive, walk.entryLength, nullptr);
        if (outcome != copyDone)
            return failureOf(outcome, PackFailure::archiveUnusable);
        ++state.entries;
    }
}

// Deflating would not make the entry smaller: its bytes go in as they
// are, over the part of the compressed data already written, which is
// always shorter.
PackFailure storeNewEntry(uint32_t dataPlace)
{
    NewEntry& entry = state.entry;
    entry.method = methodStored;
    entry.compressedSize = entry.size;
    if (!seekTo(state.newArchive, dataPlace))
        return PackFailure::archiveUnwritable;
    if (!seekTo(state.file, 0))
        return PackFailure::fileUnreadable;
    uint32_t crc = 0;
    CopyOutcome outcome = copyBytes(state.file, state.newArchive, entry.size, &crc);
    if (outcome != copyDone)
        return failureOf(outcome, PackFailure::fileUnreadable);
    if (crc != entry.crc || !atEnd(state.file))
        return PackFailure::fileUnreadable;
    return PackFailure::none;
}

// Deflates the file when that makes it smaller; false in *smaller when not.
PackFailure deflateNewEntry(bool* smaller)
{
    NewEntry& entry = state.entry;
    *smaller = false;
    if (entry.size == 0)
        return PackFailure::none;
    if (!seekTo(state.file, 0))
        return PackFailure::fileUnreadable;
    DeflateResult result;
    DeflateOutcome outcome = deflateFile(state.file, state.newArchive, entry.size, entry.size - 1, state.level, &result);
    if (outcome == deflateReadFailed)
        return PackFailure::fileUnreadable;
    if (outcome == deflateWriteFailed)
        return PackFailure::archiveUnwritable;
    if (outcome == deflateNotSmaller)
        return PackFailure::none;
    if (result.crc != entry.crc || result.bytesIn != entry.size || !atEnd(state.file))
        return PackFailure::fileUnreadable;
    entry.method = methodDeflated;
    entry.compressedSize = result.bytesOut;
    *smaller = true;
    return PackFailure::none;
}

// The file is read a second time; a change since the first pass would
// make the header's CRC or size wrong. The local header is written first
// as for stored data and written again once the data's size is known.
PackFailure writeNewEntry()
{
    NewEntry& entry = state.entry;
    uint32_t headerPlace = state.written;
    uint32_t length = static_cast<uint32_t>(localHeaderSize) + entry.nameLength;
    if (!grow(length) || entry.size > archiveLimit - state.written)
        return PackFailure::archiveUnwritable;
    uint32_t dataPlace = state.written;
    entry.method = methodStored;
    entry.compressedSize = entry.size;
    fillLocalHeader(recordBytes, entry);
    if (!writeWhole(state.newArchive, recordBytes, localHeaderSize) ||
        !writeWhole(state.newArchive, entry.name, entry.nameLength))
        return PackFailure::archiveUnwritable;
    bool smaller = false;
    PackFailure failure = deflateNewEntry(&smaller);
    if (failure == PackFailure::none && !smaller)
        failure = storeNewEntry(dataPlace);
    if (failure != PackFailure::none)
        return failure;
    state.written += entry.compressedSize;
    if (smaller) {
        fillLocalHeader(recordBytes, entry);
        if (!seekTo(state.newArchive, headerPlace) ||
            !writeWhole(state.newArchive, recordBytes, localHeaderSize) ||
            !seekTo(state.newArchive, state.written))
            return PackFailure::archiveUnwritable;
    }
    ++state.entries;
    return PackFailure::none;
}

// Walks the old directory again in the same order, so each kept entry's
// new offset is the sum of the lengths before it.
PackFailure copyKeptRecords()
{
    uint32_t offset = 0;
    startWalk(state.oldEnd, &walk);
    for (;;) {
        WalkStep step = nextKeptRecord(state.oldArchive, state.oldEnd, state.entry.name,
                                       state.entry.nameLength, &walk);
        if (step == walkEnd)
            return PackFailure::none;
        if (step == walkDamaged)
            return PackFailure::archiveUnusable;
        uint32_t tail = recordTailLength(walk.record);
        if (!grow(centralRecordSize + tail))
            return PackFailure::archiveUnwritable;
        putLittle32(walk.record + centralLocalOffset, offset);
        if (!writeWhole(state.newArchive, walk.record, centralRecordSize))
            return PackFailure::archiveUnwritable;
        if (!seekTo(state.oldArchive, walk.recordPlace + centralRecordSize))
            return PackFailure::archiveUnusable;
        CopyOutcome outcome = copyBytes(state.oldArchive, state.newArchive, tail, nullptr);
        if (outcome != copyDone)
            return failureOf(outcome, PackFailure::archiveUnusable);
        offset += walk.entryLength;
    }
}

PackFailure writeDirectory(uint32_t newEntryOffset)
{
    uint32_t directoryOffset = state.written;
    if (state.oldOpen) {
        PackFailure failure = copyKeptRecords();
        if (failure != PackFailure::none)
            return failure;
    }
    const NewEntry& entry = state.entry;
    if (!grow(static_cast<uint32_t>(centralRecordSize) + entry.nameLength))
        return PackFailure::archiveUnwritable;
    fillCentralRecord(recordBytes, entry, newEntryOffset);
    if (!writeWhole(state.newArchive, recordBytes, centralRecordSize) ||
        !writeWhole(state.newArchive, entry.name, entry.nameLength))
        return PackFailure::archiveUnwritable;
    uint32_t directorySize = state.written - directoryOffset;
    uint16_t comment = state.oldOpen ? state.oldEnd.commentLength : 0;
    if (!grow(static_cast<uint32_t>(endRecordSize) + comment))
        return PackFailure::archiveUnwritable;
    fillEndRecord(recordBytes, state.entries, directorySize, directoryOffset, comment);
    if (!writeWhole(state.newArchive, recordBytes, endRecordSize))
        return PackFailure::archiveUnwritable;
    if (comment == 0)
        return PackFailure::none;
    if (!seekTo(state.oldArchive, state.oldEnd.place + endRecordSize))
        return PackFailure::archiveUnusable;
    return failureOf(copyBytes(state.oldArchive, state.newArchive, comment, nullptr),
                     PackFailure::archiveUnusable);
}

PackFailure writeNewArchive()
{
    if (state.oldOpen) {
        PackFailure failure = copyKeptEntries();
        if (failure != PackFailure::none)
            return failure;
    }
    uint32_t newEntryOffset = state.written;
    PackFailure failure = writeNewEntry();
    if (failure != PackFailure::none)
        return failure;
    return writeDirectory(newEntryOffset);
}

PackFailure closeFiles()
{
    state.newOpen = false;
    if (dosClose(state.newArchive) != 0)
        return PackFailure::archiveUnwritable;
    closeIfOpen(state.oldArchive, &state.oldOpen);
    closeIfOpen(state.file, &state.fileOpen);
    return PackFailure::none;
}

// DOS renames only onto a free name, so the old archive goes first.
PackFailure replaceArchive(const PackRequest& request, bool hadOldArchive)
{
    if (hadOldArchive && dosDelete(request.archive) != 0)
        return abandon(request, PackFailure::archiveNotReplaced);
    if (dosRename(request.temporary, request.archive) == 0)
        return PackFailure::none;
    if (!hadOldArchive)
        return abandon(request, PackFailure::archiveNotReplaced);
    return PackFailure::archiveLeftTemporary;
}

PackFailure buildArchive(const PackRequest& request)
{
    PackFailure failure = measureFile(request);
    if (failure == PackFailure::none)
        state.level = prepareDeflateMemory(request.level);
    if (failure == PackFailure::none && state.level == 0)
        failure = PackFailure::outOfMemory;
    if (failure == PackFailure::none)
        failure = openOldArchive(request);
    if (failure == PackFailure::none)
        failure = createTemporary(request);
    if (failure == PackFailure::none)
        failure = writeNewArchive();
    if (failure == PackFailure::none)
        failure = closeFiles();
    return failure;
}

} // namespace

PackFailure packFile(const PackRequest& request)
{
    resetState();
    PackFailure failure = buildArchive(request);
    if (failure != PackFailure::none)
        return abandon(request, failure);
    failure = replaceArchive(request, state.hadOldArchive);
    if (failure != PackFailure::none)
        return failure;
    if (request.moveFile && dosDelete(request.file) != 0)
        return PackFailure::fileNotRemoved;
    return PackFailure::none;
}
