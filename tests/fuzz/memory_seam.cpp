/*
 * Answers the DOS and target calls from ordinary memory, so that code written against them can run
 * inside a host process. canonicalPath turns a path into the key of one flat map of entries, and
 * an open handle holds that key and a position, so a read or write looks its entry up again. The
 * state is shared and static: resetMemoryDisk brings it back to a known start, putDirectory,
 * putFile and putFailure then set the scene, and fileBytes, consoleText and stopCode show what a
 * run left behind. dosTerminate leaves by longjmp, so memoryStop must have been set first.
 */
#include "memory_seam.h"
#include "seam/dos_codes.h"
#include "seam/target.h"

#include <cstring>
#include <map>

// The caller fills this with setjmp before it runs code that may end; dosTerminate jumps to it
// with 1. The function that called setjmp must not have returned by then.
std::jmp_buf memoryStop;

namespace {

// Handles run from 5 to 19, since DOS keeps 0 to 4 for the standard devices; slot i of openFiles
// is handle 5 + i.
enum : uint8_t {
    driveCount = 26,
    firstHandle = 5,
    handleCount = 15,
};

// Codes DOS gives that the core never names: a rename to another drive and
// a seek before the start of the file.
enum : uint16_t {
    codeNotSameDevice = 17,
    codeNegativeSeek = 131,
};

struct Entry {
    std::string bytes;
    uint8_t attributes;
};

// The file is held by its path, not by a pointer to its entry: once the entry is deleted or
// renamed, a read or write through the handle finds nothing and gives codeInvalidHandle. Two
// handles on one file share its bytes but not their positions.
struct OpenFile {
    bool used;
    bool writable;
    std::string path;
    uint32_t position;
};

// Keyed by canonicalPath's result. The put and create calls store no entry for a root, which is
// why isRoot is tested apart from the map.
std::map<std::string, Entry> entries;
std::map<std::string, uint16_t> failures;
OpenFile openFiles[handleCount];
// Kept without drive or leading backslash, as in WORK\SUB; empty means the root. canonicalPath
// puts the backslash behind it, and dosCurrentDirectory hands it out in this form.
std::string currentDirectories[driveCount];
uint8_t currentDrive;
std::vector<std::string> queries;
std::string console;
uint8_t lastStopCode;
InterruptVector vectors[256];
std::string commandTail;

char upperCase(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

std::string parentOf(const std::string& full)
{
    size_t cut = full.rfind('\\');
    if (cut <= 2)
        return full.substr(0, 3);
    return full.substr(0, cut);
}

bool isRoot(const std::string& full)
{
    return full.size() == 3;
}

bool isDirectory(const std::string& full)
{
    // A root counts as a directory without an entry, so the drives A to Z are all there, even on
    // an empty disk.
    if (isRoot(full))
        return true;
    auto found = entries.find(full);
    return found != entries.end() && (found->second.attributes & attributeDirectory) != 0;
}

// 0 when the directory that would hold the entry exists, else the DOS code.
uint16_t parentCode(const std::string& full)
{
    // An empty path is how canonicalPath reports a drive outside A to Z. Callers that get 0 from
    // here may therefore rely on a full path of at least three characters.
    if (full.empty())
        return codePathNotFound;
    return isDirectory(parentOf(full)) ? 0 : codePathNotFound;
}

OpenFile* handleFile(DosHandle handle)
{
    if (handle < firstHandle || handle >= firstHandle + handleCount)
        return nullptr;
    OpenFile& file = openFiles[handle - firstHandle];
    return file.used ? &file : nullptr;
}

uint16_t openHandle(const std::string& full, bool writable, DosHandle* handle)
{
    // The lowest free slot is taken, as DOS gives the lowest free handle. When all 15 are in use
    // the caller's handle is left as it was.
    for (uint8_t i = 0; i < handleCount; ++i) {
        if (!openFiles[i].used) {
            openFiles[i] = OpenFile{true, writable, full, 0};
            *handle = static_cast<DosHandle>(firstHandle + i);
            return 0;
        }
    }
    return codeTooManyOpenFiles;
}

uint16_t openForReading(const char* path, DosHandle* handle)
{
    std::string full = canonicalPath(path);
    uint16_t code = parentCode(full);
    if (code != 0)
        return code;
    auto found = entries.find(full);
    if (found == entries.end())
        return codeFileNotFound;
    uint8_t attributes = found->second.attributes;
    if ((attributes & (attributeDirectory | attributeVolumeLabel)) != 0)
        return codeAccessDenied;
    return openHandle(full, false, handle);
}

} // namespace

// Closes every handle as well as emptying the disk. Without this call between two runs, entries,
// planted failures and recorded queries of the first would reach the second.
void resetMemoryDisk()
{
    entries.clear();
    failures.clear();
    for (OpenFile& file : openFiles)
        file = OpenFile{false, false, std::string(), 0};
    for (std::string& directory : currentDirectories)
        directory.clear();
    // Drives count from 0 for A, so this is C.
    currentDrive = 2;
    queries.clear();
    console.clear();
    lastStopCode = 0;
    for (InterruptVector& vector : vectors)
        vector = 0;
    commandTail.clear();
}

void setCurrentDrive(uint8_t drive)
{
    currentDrive = drive;
}

void setCurrentDirectory(uint8_t drive, const std::string& directory)
{
    if (drive < driveCount)
        currentDirectories[drive] = directory;
}

// Gives the full upper-case path with . and .. worked out, or an empty string for a bad drive.
// With C current and WORK its directory, ..\sub/./a.txt becomes WORK\..\sub/./a.txt: WORK is kept,
// then dropped by .., SUB is kept, the dot is skipped and A.TXT is kept, which gives C:\SUB\A.TXT.
// Whether anything exists there is not asked.
std::string canonicalPath(const std::string& path)
{
    uint8_t drive = currentDrive;
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        // A character below A wraps round to a large number, as 1 does to 240, so the one test
        // against driveCount catches both sides.
        drive = static_cast<uint8_t>(upperCase(path[0]) - 'A');
        rest = path.substr(2);
    }
    if (drive >= driveCount)
        return std::string();
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
        rest = currentDirectories[drive] + "\\" + rest;
    std::vector<std::string> kept;
    std::string component;
    // Runs one step past the last character, so that the last component is closed like those that
    // a separator ends.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') {
            component += upperCase(rest[i]);
            continue;
        }
        // At the root there is nothing to drop, so C:\..\X is C:\X. Empty components, from doubled
        // or trailing separators, are left out below.
        if (component == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!component.empty() && component != ".") {
            kept.push_back(component);
        }
        component.clear();
    }
    std::string full(1, static_cast<char>('A' + drive));
    full += ":\\";
    // The first component gets no separator because full already ends in one; a root thus stays at
    // three characters, which isRoot counts on.
    for (size_t i = 0; i < kept.size(); ++i)
        full += (i == 0 ? "" : "\\") + kept[i];
    return full;
}

void putDirectory(const std::string& path)
{
    std::string full = canonicalPath(path);
    if (full.empty() || isRoot(full))
        return;
    // Parents are made first, up to the root, where the recursion ends. An entry already at one of
    // these paths is replaced by a plain directory, but entries below it stay.
    putDirectory(parentOf(full));
    entries[full] = Entry{std::string(), attributeDirectory};
}

void putFile(const std::string& path, const std::string& bytes, uint8_t attributes)
{
    std::string full = canonicalPath(path);
    if (full.empty() || isRoot(full))
        return;
    putDirectory(parentOf(full));
    entries[full] = Entry{bytes, attributes};
}

bool fileBytes(const std::string& path, std::string& bytes)
{
    auto found = entries.find(canonicalPath(path));
    if (found == entries.end() || (found->second.attributes & attributeDirectory) != 0)
        return false;
    bytes = found->second.bytes;
    return true;
}

// Unlike dosFileAttributes, this records no query and heeds no planted failure, so a test can look
// at the disk without changing what it measures.
bool entryAttributes(const std::string& path, uint8_t& attributes)
{
    std::string full = canonicalPath(path);
    if (full.empty() || isRoot(full) || parentCode(full) != 0)
        return false;
    auto found = entries.find(full);
    if (found == entries.end())
        return false;
    attributes = found->second.attributes;
    return true;
}

// The code holds for the path and whatever lies below it, whether or not it exists. Of the DOS
// calls here, dosFileAttributes alone asks for it.
void putFailure(const std::string& path, uint16_t code)
{
    std::string full = canonicalPath(path);
    if (!full.empty())
        failures[full] = code;
}

uint16_t failureOf(const std::string& path)
{
    std::string full = canonicalPath(path);
    // The map is sorted and a folder sorts before the paths below it, so when several planted
    // folders hold the path, the outermost one's code is given.
    for (const auto& failure : failures) {
        const std::string& folder = failure.first;
        // The character behind the match must be a separator: C:\A covers C:\A\B but not C:\AB. A
        // planted root already ends in its backslash, hence the last test.
        bool below = full.compare(0, folder.size(), folder) == 0 &&
                     (full.size() == folder.size() || full[folder.size()] == '\\' || folder.back() == '\\');
        if (!full.empty() && below)
            return failure.second;
    }
    return 0;
}

const std::vector<std::string>& attributeQueries()
{
    return queries;
}

const std::string& consoleText()
{
    return console;
}

uint8_t stopCode()
{
    return lastStopCode;
}

uint16_t dosCreate(const char* path, DosHandle* handle)
{
    std::string full = canonicalPath(path);
    uint16_t code = parentCode(full);
    if (code != 0)
        return code;
    if (isRoot(full))
        return codeAccessDenied;
    auto found = entries.find(full);
    if (found != entries.end()) {
        if ((found->second.attributes & (attributeDirectory | attributeVolumeLabel | attributeReadOnly)) != 0)
            return codeAccessDenied;
        // An existing file is emptied but keeps its attributes, and other handles open on it see
        // it empty too.
        found->second.bytes.clear();
    } else {
        entries[full] = Entry{std::string(), 0};
    }
    return openHandle(full, true, handle);
}

uint16_t dosCreateNew(const char* path, DosHandle* handle)
{
    std::string full = canonicalPath(path);
    uint16_t code = parentCode(full);
    if (code != 0)
        return code;
    if (isRoot(full) || entries.count(full) != 0)
        return codeFileExists;
    entries[full] = Entry{std::string(), 0};
    return openHandle(full, true, handle);
}

uint16_t dosOpenForReading(const char* path, DosHandle* handle)
{
    return openForReading(path, handle);
}

uint16_t dosRead(DosHandle handle, void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    OpenFile* file = handleFile(handle);
    if (file == nullptr)
        return codeInvalidHandle;
    auto found = entries.find(file->path);
    if (found == entries.end())
        return codeInvalidHandle;
    const std::string& data = found->second.bytes;
    // At or past the end DOS reports success with a count of 0, and that is how a reader learns of
    // the end.
    if (file->position >= data.size())
        return 0;
    size_t available = data.size() - file->position;
    // The smaller one is picked before narrowing: with 70000 bytes left and 32768 asked for, 32768
    // is taken. The result is at most size, so it fits 16 bits.
    uint16_t taken = static_cast<uint16_t>(available < size ? available : size);
    std::memcpy(bytes, data.data() + file->position, taken);
    file->position += taken;
    *count = taken;
    return 0;
}

uint16_t dosWrite(DosHandle handle, const void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    OpenFile* file = handleFile(handle);
    if (file == nullptr)
        return codeInvalidHandle;
    if (!file->writable)
        return codeAccessDenied;
    auto found = entries.find(file->path);
    if (found == entries.end())
        return codeInvalidHandle;
    std::string& data = found->second.bytes;
    // A seek may have gone past the end; the gap is filled with zeros, since replace throws when
    // its start lies beyond the string.
    if (data.size() < file->position)
        data.resize(file->position, 0);
    // Overwrites what is there and grows the file for the rest: 5 bytes at position 8 of a 10-byte
    // file replace 2 and make it 13 long. The disk is never full, so the count is always the whole
    // size.
    data.replace(file->position, size, static_cast<const char*>(bytes), size);
    file->position += size;
    *count = size;
    return 0;
}

uint16_t dosClose(DosHandle handle)
{
    OpenFile* file = handleFile(handle);
    if (file == nullptr)
        return codeInvalidHandle;
    file->used = false;
    return 0;
}

// Memory is as lasting as this store gets: a commit has nothing to do but
// find its handle, and a folder's only that it is one.
uint16_t dosCommitFile(DosHandle handle)
{
    return handleFile(handle) == nullptr ? static_cast<uint16_t>(codeInvalidHandle) : 0;
}

uint16_t targetCommitFolder(const char* directory)
{
    std::string full = canonicalPath(directory);
    if (full.empty())
        return codePathNotFound;
    return 0;
}

uint16_t dosDelete(const char* path)
{
    std::string full = canonicalPath(path);
    uint16_t code = parentCode(full);
    if (code != 0)
        return code;
    auto found = entries.find(full);
    if (found == entries.end())
        return codeFileNotFound;
    // Directories are refused here, so a delete cannot take the parent away from entries below it.
    if ((found->second.attributes & (attributeDirectory | attributeVolumeLabel | attributeReadOnly)) != 0)
        return codeAccessDenied;
    entries.erase(found);
    return 0;
}

uint16_t dosRename(const char* from, const char* to)
{
    std::string source = canonicalPath(from);
    std::string target = canonicalPath(to);
    uint16_t code = parentCode(source);
    if (code == 0)
        code = parentCode(target);
    if (code != 0)
        return code;
    // Compares the drive letters; both paths are known not to be empty, since parentCode has
    // passed them.
    if (source[0] != target[0])
        return codeNotSameDevice;
    auto found = entries.find(source);
    if (found == entries.end())
        return codeFileNotFound;
    if (entries.count(target) != 0)
        return codeAccessDenied;
    // Copied first, because erasing the entry ends the life of what found points to.
    Entry moved = found->second;
    entries.erase(found);
    entries[target] = moved;
    return 0;
}

// As DOS: the old file is erased before the rename.
uint16_t targetReplaceFile(const char* from, const char* to)
{
    // The file to be replaced must exist: if it does not, codeFileNotFound comes back and no
    // rename is tried.
    if (uint16_t code = dosDelete(to))
        return code;
    return dosRename(from, to);
}

// The canonical paths are the full names 60h would give.
uint16_t targetSameFile(const char* first, const char* second, bool* same)
{
    std::string firstFull = canonicalPath(first);
    *same = !firstFull.empty() && entries.count(firstFull) != 0 && firstFull == canonicalPath(second);
    return 0;
}

// One program at a time: the disk holds no directories to make, so a turn
// is never taken, and every fact of the turn tells of no other holder.
uint16_t dosMakeDirectory(const char*)
{
    return codePathNotFound;
}

uint16_t dosRemoveDirectory(const char*)
{
    return codePathNotFound;
}

uint32_t targetTurnClock()
{
    // The clock stands still, so a wait measured by it never sees time pass.
    return 0;
}

void dosErrorOutput(const char*)
{
}

void targetNewTurnToken(TurnToken token)
{
    // A fixed token keeps runs repeatable. The buffer needs turnTokenLength + 1 bytes, for the
    // closing zero.
    for (uint16_t i = 0; i < turnTokenLength; ++i)
        token[i] = '0';
    token[turnTokenLength] = 0;
}

void targetTurnHolder(char* holder, uint16_t)
{
    holder[0] = 0;
}

bool targetTurnHolderEnded(const char*)
{
    return false;
}

bool targetAncestorTurnToken(TurnToken)
{
    return false;
}

void targetHandDownTurnToken(const char*)
{
}

uint16_t targetLockTurnDirectory(const char*, bool)
{
    return 0;
}

bool targetWaitTurnDirectory()
{
    return true;
}

void targetUnlockTurnDirectory()
{
}

bool targetPauseForTurn()
{
    return true;
}

uint16_t dosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t* position)
{
    OpenFile* file = handleFile(handle);
    if (file == nullptr)
        return codeInvalidHandle;
    int64_t base = 0;
    if (origin == seekFromCurrent)
        base = file->position;
    else if (origin == seekFromEnd)
        base = static_cast<int64_t>(entries[file->path].bytes.size());
    // Worked out in 64 bits, so that a 32-bit position plus a signed offset cannot wrap. From the
    // end of a 4-byte file, -10 gives -6, which is refused with the position unchanged; a place
    // past the end is allowed.
    int64_t place = base + offset;
    if (place < 0)
        return codeNegativeSeek;
    file->position = static_cast<uint32_t>(place);
    *position = file->position;
    return 0;
}

// DOS packs the date as year since 1980, month and day: 15 << 9, 6 << 5 and 1 add up to 7873. The
// fixed stamp keeps the time of the run out of the results.
uint16_t dosFileDateTime(DosHandle handle, uint16_t* date, uint16_t* time)
{
    if (handleFile(handle) == nullptr)
        return codeInvalidHandle;
    // 1 June 1995, 12:00:00.
    *date = static_cast<uint16_t>(((1995 - 1980) << 9) | (6 << 5) | 1);
    *time = static_cast<uint16_t>(12 << 11);
    return 0;
}

// The same day, a minute later: no file on the disk is ever old.
void targetCurrentDateTime(uint16_t* date, uint16_t* time)
{
    *date = static_cast<uint16_t>(((1995 - 1980) << 9) | (6 << 5) | 1);
    *time = static_cast<uint16_t>(12 << 11 | 1 << 5);
}

uint16_t dosFileAttributes(const char* path, uint8_t* attributes)
{
    // Recorded as the caller wrote it and before any check, so queries that fail are listed as
    // well.
    queries.push_back(path);
    if (uint16_t failed = failureOf(path))
        return failed;
    std::string full = canonicalPath(path);
    if (full.empty())
        return codePathNotFound;
    if (isRoot(full))
        return codeFileNotFound;
    uint16_t code = parentCode(full);
    if (code != 0)
        return code;
    auto found = entries.find(full);
    if (found == entries.end())
        return codeFileNotFound;
    *attributes = found->second.attributes;
    return 0;
}

uint8_t dosCurrentDrive()
{
    return currentDrive;
}

uint16_t dosCurrentDirectory(uint8_t drive, char* directory, uint16_t capacity)
{
    // Here 0 means the current drive and 1 is A, while the table starts with A at 0: drive 3 is
    // index 2, C.
    uint8_t index = drive == 0 ? currentDrive : static_cast<uint8_t>(drive - 1);
    if (index >= driveCount)
        return codeInvalidDrive;
    const std::string& text = currentDirectories[index];
    // The closing zero needs room too. A buffer that is too small is left untouched.
    if (text.size() + 1 > capacity)
        return codeInvalidDrive;
    std::memcpy(directory, text.c_str(), text.size() + 1);
    return 0;
}

uint16_t dosParseFileName(const char* text, FileControlBlock* block)
{
    (void)text;
    std::memset(block->bytes, 0, sizeof block->bytes);
    // The block comes out as for a blank name: drive byte 0, the default drive, then 8 + 3 spaces
    // for name and extension.
    std::memset(block->bytes + 1, ' ', 11);
    return 0;
}

uint16_t dosExecute(const char* program, const uint8_t* tail, const FileControlBlock* first,
                    const FileControlBlock* second)
{
    (void)program;
    (void)tail;
    (void)first;
    (void)second;
    return codeFileNotFound;
}

uint16_t dosChildEnd()
{
    return 0;
}

const char* targetCommandTail(uint16_t* length)
{
    *length = static_cast<uint16_t>(commandTail.size());
    return commandTail.c_str();
}

uint8_t targetEnvironmentByte(uint16_t offset)
{
    (void)offset;
    // A zero at every offset reads as an environment with no strings in it.
    return 0;
}

void dosConsoleOutput(uint8_t character)
{
    console += static_cast<char>(character);
}

void dosTerminate(uint8_t code)
{
    // Stored before the jump, since nothing after longjmp runs. The jump runs no destructors, so
    // the frames it leaves must hold no objects that need them.
    lastStopCode = code;
    std::longjmp(memoryStop, 1);
}

InterruptVector dosGetVector(uint8_t number)
{
    return vectors[number];
}

void dosSetVector(uint8_t number, InterruptVector vector)
{
    vectors[number] = vector;
}

InterruptVector targetOwnHandler(uint8_t number)
{
    // A marker that differs for each number and is not to be called: 23h gives 1000:0023, which a
    // test can tell from the 0 of a reset vector and from the deferred break handler's 2000:0023.
    return 0x10000000u + number;
}

InterruptVector targetDeferredBreakHandler()
{
    return 0x20000023u;
}

void targetCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    // Only the low 16 bits of the host address are kept, so the offset can differ from run to run
    // and does not lead back to the place.
    uintptr_t address = reinterpret_cast<uintptr_t>(place);
    *segment = 0;
    *offset = static_cast<uint16_t>(address & 0xFFFF);
}
