#include "archive_update.h"
#include "runtime/turn.h"
#include "seam/dos_codes.h"
#include "text/bounded_text.h"

#include "deflate_memory.h"
#include "deflate_stream.h"
#include "file_io.h"
#include "leftover_temporary.h"
#include "old_archive.h"
#include "zip_format.h"

namespace {

// Every place in the new archive must stay within reach of a seek.
const uint32_t archiveLimit = 0x7FFFFFFFUL;
// With the new entry the count stays below FFFFh, the value that means ZIP64.
const uint16_t maximumKept = 0xFFFD;
// The temporary names tried: ".$$$", then ".$01" to ".$99".
const uint8_t temporaryTries = 100;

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
    ArchiveProblem problem;
    NewEntry entry;
    uint32_t written;
    uint16_t entries;
    // The level the tables allow, which may be below the one asked for.
    uint8_t level;
};

// The run's state and the records it writes and walks: static working
// storage.
PackState state;
// The folder of the archive and its temporary name, committed with them.
char archiveFolder[pathCapacity];
DirectoryWalk walk;
uint8_t recordBytes[centralRecordSize];

void resetState()
{
    state.fileOpen = false;
    state.oldOpen = false;
    state.newOpen = false;
    state.temporaryMade = false;
    state.hadOldArchive = false;
    state.problem = ArchiveProblem::none;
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

PackFailure unusable(ArchiveProblem problem)
{
    state.problem = problem;
    return PackFailure::archiveUnusable;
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
    uint32_t length = 0;
    if (!lengthOf(state.file, &length) || !seekTo(state.file, 0))
        return PackFailure::fileUnreadable;
    if (length > archiveLimit)
        return PackFailure::fileTooLarge;
    MeasureOutcome outcome = measureRest(state.file, &entry.size, &entry.crc);
    if (outcome == measureTooLarge || (outcome == measureDone && entry.size > archiveLimit))
        return PackFailure::fileTooLarge;
    return outcome == measureDone ? PackFailure::none : PackFailure::fileUnreadable;
}

// A missing archive is simply a new one.
PackFailure openOldArchive(const PackRequest& request)
{
    uint16_t code = dosOpenForReading(request.archive, &state.oldArchive);
    if (code == codeFileNotFound || code == codePathNotFound)
        return PackFailure::none;
    if (code != 0)
        return unusable(ArchiveProblem::unreadable);
    state.oldOpen = true;
    state.hadOldArchive = true;
    ArchiveProblem problem = readArchiveEnd(state.oldArchive, &state.oldEnd);
    return problem == ArchiveProblem::none ? PackFailure::none : unusable(problem);
}

// The names compared are those of the files themselves, so that no other
// spelling of the file passes as another archive.
PackFailure checkNames(const PackRequest& request)
{
    bool same = false;
    if (targetSameFile(request.archive, request.file, &same) != 0)
        return unusable(ArchiveProblem::unreadable);
    return same ? PackFailure::archiveIsFile : PackFailure::none;
}

// Puts the try's number into the temporary name's extension.
void numberTemporary(char* temporary, uint8_t attempt)
{
    uint16_t length = literal(temporary).length;
    temporary[length - 2] = static_cast<char>('0' + attempt / 10);
    temporary[length - 1] = static_cast<char>('0' + attempt % 10);
}

// Only a file this run has made itself is ever written or renamed: a name
// already taken passes to the next, unless a run killed outright left a
// part of an archive there long ago, which is erased and the name taken
// (leftover_temporary.h). One that is the archive's own, which did not
// exist yet, in another spelling, is given up as well.
PackFailure createTemporary(PackRequest& request)
{
    for (uint8_t attempt = 0; attempt < temporaryTries; ++attempt) {
        if (attempt > 0)
            numberTemporary(request.temporary, attempt);
        uint16_t code = dosCreateNew(request.temporary, &state.newArchive);
        if (code == codeFileExists && eraseLeftoverTemporary(request.temporary, request.archive, request.file))
            code = dosCreateNew(request.temporary, &state.newArchive);
        if (code == codeFileExists)
            continue;
        if (code != 0)
            return PackFailure::archiveUnwritable;
        state.temporaryMade = true;
        state.newOpen = true;
        bool same = false;
        if (targetSameFile(request.temporary, request.archive, &same) != 0)
            return PackFailure::archiveUnwritable;
        if (!same)
            return PackFailure::none;
        closeIfOpen(state.newArchive, &state.newOpen);
        if (dosDelete(request.temporary) != 0)
            return PackFailure::archiveUnwritable;
        state.temporaryMade = false;
    }
    return PackFailure::noTemporaryName;
}

// What stands before the first entry, such as a self-extracting program,
// goes first as it is; every offset after it counts it.
PackFailure copyLeadingBytes()
{
    uint32_t length = state.oldEnd.firstEntry;
    if (!grow(length))
        return PackFailure::archiveTooLarge;
    if (!seekTo(state.oldArchive, 0))
        return unusable(ArchiveProblem::unreadable);
    CopyOutcome outcome = copyBytes(state.oldArchive, state.newArchive, length, nullptr);
    if (outcome != copyDone)
        state.problem = ArchiveProblem::unreadable;
    return failureOf(outcome, PackFailure::archiveUnusable);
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
            return unusable(walk.problem);
        if (state.entries >= maximumKept)
            return PackFailure::tooManyEntries;
        if (!grow(walk.entryLength))
            return PackFailure::archiveTooLarge;
        if (!seekTo(state.oldArchive, readLittle32(walk.record + centralLocalOffset)))
            return unusable(ArchiveProblem::unreadable);
        CopyOutcome outcome = copyBytes(state.oldArchive, state.newArchive, walk.entryLength, nullptr);
        if (outcome != copyDone) {
            state.problem = ArchiveProblem::unreadable;
            return failureOf(outcome, PackFailure::archiveUnusable);
        }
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
        return PackFailure::archiveTooLarge;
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
    uint32_t offset = state.oldEnd.firstEntry;
    startWalk(state.oldEnd, &walk);
    for (;;) {
        WalkStep step = nextKeptRecord(state.oldArchive, state.oldEnd, state.entry.name,
                                       state.entry.nameLength, &walk);
        if (step == walkEnd)
            return PackFailure::none;
        if (step == walkDamaged)
            return unusable(walk.problem);
        uint32_t tail = recordTailLength(walk.record);
        if (!grow(centralRecordSize + tail))
            return PackFailure::archiveTooLarge;
        putLittle32(walk.record + centralLocalOffset, offset);
        if (!writeWhole(state.newArchive, walk.record, centralRecordSize))
            return PackFailure::archiveUnwritable;
        if (!seekTo(state.oldArchive, walk.recordPlace + centralRecordSize))
            return unusable(ArchiveProblem::unreadable);
        CopyOutcome outcome = copyBytes(state.oldArchive, state.newArchive, tail, nullptr);
        if (outcome != copyDone) {
            state.problem = ArchiveProblem::unreadable;
            return failureOf(outcome, PackFailure::archiveUnusable);
        }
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
        return PackFailure::archiveTooLarge;
    fillCentralRecord(recordBytes, entry, newEntryOffset);
    if (!writeWhole(state.newArchive, recordBytes, centralRecordSize) ||
        !writeWhole(state.newArchive, entry.name, entry.nameLength))
        return PackFailure::archiveUnwritable;
    uint32_t directorySize = state.written - directoryOffset;
    uint16_t comment = state.oldOpen ? state.oldEnd.commentLength : 0;
    if (!grow(static_cast<uint32_t>(endRecordSize) + comment))
        return PackFailure::archiveTooLarge;
    fillEndRecord(recordBytes, state.entries, directorySize, directoryOffset, comment);
    if (!writeWhole(state.newArchive, recordBytes, endRecordSize))
        return PackFailure::archiveUnwritable;
    if (comment == 0)
        return PackFailure::none;
    state.problem = ArchiveProblem::unreadable;
    if (!seekTo(state.oldArchive, state.oldEnd.place + endRecordSize))
        return PackFailure::archiveUnusable;
    return failureOf(copyBytes(state.oldArchive, state.newArchive, comment, nullptr),
                     PackFailure::archiveUnusable);
}

PackFailure writeNewArchive()
{
    if (state.oldOpen) {
        PackFailure failure = copyLeadingBytes();
        if (failure == PackFailure::none)
            failure = copyKeptEntries();
        if (failure != PackFailure::none)
            return failure;
    }
    uint32_t newEntryOffset = state.written;
    PackFailure failure = writeNewEntry();
    if (failure != PackFailure::none)
        return failure;
    return writeDirectory(newEntryOffset);
}

// The new archive is on the disk before it is closed: only then may it
// take the old one's place.
PackFailure closeFiles()
{
    if (dosCommitFile(state.newArchive) != 0)
        return PackFailure::archiveUnwritable;
    state.newOpen = false;
    if (dosClose(state.newArchive) != 0)
        return PackFailure::archiveUnwritable;
    closeIfOpen(state.oldArchive, &state.oldOpen);
    closeIfOpen(state.file, &state.fileOpen);
    return PackFailure::none;
}

// DOS renames only onto a free name, so there the old archive goes first;
// when it is gone and the rename fails, the new one keeps its name.
PackFailure replaceArchive(const PackRequest& request, bool hadOldArchive)
{
    uint16_t code = hadOldArchive ? targetReplaceFile(request.temporary, request.archive)
                                  : dosRename(request.temporary, request.archive);
    if (code == 0)
        return PackFailure::none;
    uint8_t attributes = 0;
    if (!hadOldArchive || dosFileAttributes(request.archive, &attributes) == 0)
        return abandon(request, PackFailure::archiveNotReplaced);
    return PackFailure::archiveLeftTemporary;
}

PackFailure buildArchive(PackRequest& request)
{
    PackFailure failure = checkNames(request);
    if (failure == PackFailure::none)
        failure = measureFile(request);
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

PackFailure packFile(PackRequest& request, ArchiveProblem* problem)
{
    resetState();
    // A folder that is not there gives no turn, and the archive's own open
    // or create then says what is wrong; after a break the next file call
    // takes it up. Any other failure leaves the run without a turn, and so
    // without the right to change the archive.
    uint16_t turn = awaitArchiveTurn(request.archive);
    if (turn == codeLockViolation)
        return PackFailure::turnNotHeld;
    if (turn != 0 && turn != codeFileNotFound && turn != codePathNotFound && turn != codeBreak)
        return PackFailure::turnUnavailable;
    PackFailure failure = buildArchive(request);
    if (failure != PackFailure::none) {
        *problem = state.problem;
        return abandon(request, failure);
    }
    // The temporary name's entry is on the disk before the rename, which
    // then moves a whole file: a power cut leaves the old archive or the
    // new one. A failure here leaves everything as it was.
    if (targetCommitsFolders && (!makeFolderPath(request.temporary, archiveFolder, sizeof archiveFolder) ||
                                 targetCommitFolder(archiveFolder) != 0))
        return abandon(request, PackFailure::archiveUnwritable);
    failure = replaceArchive(request, state.hadOldArchive);
    if (failure != PackFailure::none)
        return failure;
    if (!request.moveFile)
        return PackFailure::none;
    // The file goes only once the archive that holds it is in its place on
    // the disk.
    if (targetCommitsFolders && targetCommitFolder(archiveFolder) != 0)
        return PackFailure::archiveNotCommitted;
    if (dosDelete(request.file) != 0)
        return PackFailure::fileNotRemoved;
    return PackFailure::none;
}
