// The DOS file functions over POSIX.
#include "seam/dos.h"
#include "host_beneath.h"
#include "host_buffers.h"
#include "host_clock.h"
#include "host_deferred_break.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

using namespace host;

namespace {

// Resolves the name, refusing one longer than a DOS name may be here. What
// is created, erased or renamed is a link itself, never what it points to.
uint16_t hostPathOf(const char* path, LastLink lastLink, HostPath hostPath, PathEnd* end)
{
    if (strlen(path) > targetPathLimit)
        return codePathNotFound;
    return resolveHostPath(path, lastLink, hostPath, end);
}

// ENOENT below a missing directory is "path not found", as on DOS; a name
// missing from a folder that cannot be listed may be there in another case,
// so its access is denied.
uint16_t missingOrError(char* hostPath, const PathEnd& end, int error)
{
    if (error != ENOENT)
        return dosErrorOf(error);
    if (end.unlisted)
        return codeAccessDenied;
    // The parent is looked at in place, the last "/" cut off for a moment.
    char* lastSeparator = strrchr(hostPath, '/');
    if (lastSeparator == hostPath)
        return codeFileNotFound;
    char cut = 0;
    if (lastSeparator != nullptr) {
        cut = *lastSeparator;
        *lastSeparator = 0;
    }
    struct stat status;
    bool parentMissing = stat(hostPath, &status) != 0;
    int parentError = errno;
    if (lastSeparator != nullptr)
        *lastSeparator = cut;
    if (parentMissing && !saysNotThere(parentError))
        return dosErrorOf(parentError);
    return parentMissing ? codePathNotFound : codeFileNotFound;
}

bool isReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// 0 for a regular file, whose descriptor then blocks again as usual.
uint16_t regularOrRefused(int descriptor)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return dosErrorOf(errno);
    if (!S_ISREG(status.st_mode))
        return codeAccessDenied;
    int statusFlags = fcntl(descriptor, F_GETFL);
    if (statusFlags < 0 || fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        return dosErrorOf(errno);
    return 0;
}

// Only a regular file is read or written. The open does not wait (a FIFO
// with no writer, a device) and takes no terminal; what it opened is then
// looked at, not the name, and anything else is refused as DOS refuses a
// device: access denied.
uint16_t openResolved(char* hostPath, const PathEnd& pathEnd, int flags, DosHandle* handle)
{
    int descriptor = openBeneath(hostPath, flags | O_NONBLOCK | O_NOCTTY, 0666);
    // Only what is no file gives ENXIO here: a socket, a FIFO with nobody
    // reading it, a device that is not there.
    if (descriptor < 0 && errno == ENXIO)
        return codeAccessDenied;
    if (descriptor < 0)
        return missingOrError(hostPath, pathEnd, errno);
    if (uint16_t refused = regularOrRefused(descriptor)) {
        // Nothing was written through it, so its close loses nothing.
        (void)close(descriptor);
        return refused;
    }
    *handle = static_cast<DosHandle>(descriptor);
    return 0;
}

// A name taken again between the erase and the create is tried afresh.
const uint8_t createAttempts = 8;

// Takes away what stands under a name that is to be created: a link or a
// writable file. A folder, a read-only file or anything that is not a file
// (a FIFO, a device, a socket) is refused as DOS refuses it: access denied.
uint16_t clearForCreate(char* hostPath, const PathEnd& pathEnd)
{
    if (!pathEnd.exists)
        return 0;
    const struct stat& status = pathEnd.status;
    if (!S_ISLNK(status.st_mode) && (!S_ISREG(status.st_mode) || isReadOnly(status)))
        return codeAccessDenied;
    if (unlinkBeneath(hostPath) != 0 && errno != ENOENT)
        return dosErrorOf(errno);
    return 0;
}

// The two names of a rename, each resolved without following its last
// link: a rename moves or replaces the entry itself.
struct RenameEnds {
    HostPath from;
    PathEnd fromEnd;
    HostPath to;
    PathEnd toEnd;
};

// 0 when both resolve and the file to rename exists.
uint16_t resolveRenameEnds(const char* from, const char* to, RenameEnds& ends)
{
    if (uint16_t code = hostPathOf(from, LastLink::keep, ends.from, &ends.fromEnd))
        return code;
    if (uint16_t code = hostPathOf(to, LastLink::keep, ends.to, &ends.toEnd))
        return code;
    if (!ends.fromEnd.exists)
        return missingOrError(ends.from, ends.fromEnd, ENOENT);
    return 0;
}

} // namespace

// A file with no write permission is read-only, for root as well. The file
// is always made new: what stands under the name is taken away first, so
// that neither a link nor another name of the same file (a hard link) is
// ever written through, and what they lead to keeps its bytes.
uint16_t dosCreate(const char* path, DosHandle* handle)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("create", path, &injected))
        return injected;
    for (uint8_t attempt = 0; attempt < createAttempts; ++attempt) {
        HostPath hostPath;
        PathEnd pathEnd;
        if (uint16_t code = hostPathOf(path, LastLink::keep, hostPath, &pathEnd))
            return code;
        if (uint16_t code = clearForCreate(hostPath, pathEnd))
            return code;
        uint16_t code = openResolved(hostPath, pathEnd, O_WRONLY | O_CREAT | O_EXCL, handle);
        if (code != codeFileExists)
            return code;
    }
    return codeAccessDenied;
}

uint16_t dosOpenForReading(const char* path, DosHandle* handle)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("open", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::follow, hostPath, &pathEnd))
        return code;
    return openResolved(hostPath, pathEnd, O_RDONLY, handle);
}

uint16_t dosRead(DosHandle handle, void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("read", nullptr, &injected))
        return injected;
    ssize_t got;
    do
        got = bufferedRead(handle, bytes, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return dosErrorOf(errno);
    *count = static_cast<uint16_t>(got);
    return 0;
}

// A disk that fills up mid-write stores fewer bytes than it was handed: the
// count alone says so, and the caller takes that as a full disk.
uint16_t dosWrite(DosHandle handle, const void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("write", nullptr, &injected)) {
        if (injected != codeDiskFull)
            return injected;
        *count = size / 2;
        return 0;
    }
    ssize_t put = bufferedWrite(handle, bytes, size);
    if (put < 0)
        return errno == ENOSPC || errno == EDQUOT ? 0 : dosErrorOf(errno);
    *count = static_cast<uint16_t>(put);
    return 0;
}

uint16_t dosClose(DosHandle handle)
{
    uint16_t injected;
    if (failureInjected("close", nullptr, &injected))
        return injected;
    int passed = releaseHandle(handle);
    int error = errno;
    if (close(handle) != 0 && errno != EINTR)
        return dosErrorOf(errno);
    if (passed != 0)
        return error == ENOSPC || error == EDQUOT ? static_cast<uint16_t>(codeDiskFull) : dosErrorOf(error);
    return 0;
}

uint16_t dosDelete(const char* path)
{
    uint16_t injected;
    if (failureInjected("delete", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::keep, hostPath, &pathEnd))
        return code;
    if (!pathEnd.exists)
        return missingOrError(hostPath, pathEnd, ENOENT);
    if (S_ISDIR(pathEnd.status.st_mode) || isReadOnly(pathEnd.status))
        return codeAccessDenied;
    if (unlinkBeneath(hostPath) != 0)
        return missingOrError(hostPath, pathEnd, errno);
    return 0;
}

uint16_t dosRename(const char* from, const char* to)
{
    uint16_t injected;
    if (failureInjected("rename", from, &injected))
        return injected;
    RenameEnds ends;
    if (uint16_t code = resolveRenameEnds(from, to, ends))
        return code;
    // The new name must name no file. A link there that leads out of the
    // drives names none, and the rename replaces the link itself.
    HostPath hostFollowed;
    PathEnd followed;
    uint16_t target = hostPathOf(to, LastLink::follow, hostFollowed, &followed);
    if (target == 0 ? followed.exists : target != codeFileNotFound)
        return target == 0 ? static_cast<uint16_t>(codeAccessDenied) : target;
    if (renameBeneath(ends.from, ends.to) != 0)
        return dosErrorOf(errno);
    return 0;
}

uint16_t dosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t* position)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("seek", nullptr, &injected))
        return injected;
    int whence = origin == seekFromStart ? SEEK_SET : origin == seekFromCurrent ? SEEK_CUR : SEEK_END;
    off_t place = bufferedSeek(handle, offset, whence);
    if (place < 0)
        return dosErrorOf(errno);
    // A place past what 32 bits count, in a file larger than DOS can hold,
    // is given as the largest they do, never as a small one.
    *position = place > static_cast<off_t>(0xFFFFFFFFUL) ? 0xFFFFFFFFUL : static_cast<uint32_t>(place);
    return 0;
}

uint16_t dosFileDateTime(DosHandle handle, uint16_t* date, uint16_t* time)
{
    uint16_t injected;
    if (failureInjected("file date", nullptr, &injected))
        return injected;
    struct stat status;
    if (fstat(handle, &status) != 0)
        return dosErrorOf(errno);
    packDosDateTime(status.st_mtime, date, time);
    return 0;
}

uint16_t dosFileAttributes(const char* path, uint8_t* attributes)
{
    uint16_t injected;
    if (failureInjected("attributes", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::followToProgram, hostPath, &pathEnd))
        return code;
    if (!pathEnd.exists)
        return missingOrError(hostPath, pathEnd, ENOENT);
    const struct stat& status = pathEnd.status;
    *attributes = 0x20;
    if (S_ISDIR(status.st_mode))
        *attributes = attributeDirectory;
    else if (isReadOnly(status))
        *attributes |= attributeReadOnly;
    return 0;
}

// DOS always has a current drive. Started on no mapped drive, the program
// is shown C:, whose current directory is then refused as an invalid drive.
uint8_t dosCurrentDrive()
{
    int drive = currentDrive();
    return static_cast<uint8_t>(drive < 0 ? 2 : drive);
}

uint16_t dosCurrentDirectory(uint8_t drive, char* directory, uint16_t capacity)
{
    uint16_t injected;
    if (failureInjected("current directory", nullptr, &injected))
        return injected;
    int index = drive == 0 ? currentDrive() : drive - 1;
    if (!driveMapped(index))
        return codeInvalidDrive;
    if (!currentDirectory(index, directory, capacity))
        return codePathNotFound;
    return 0;
}

// O_EXCL fails on any entry of that name, a link included, so nothing is
// ever written through one.
uint16_t dosCreateNew(const char* path, DosHandle* handle)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("create new", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::keep, hostPath, &pathEnd))
        return code;
    return openResolved(hostPath, pathEnd, O_WRONLY | O_CREAT | O_EXCL, handle);
}

// The checks are those of erasing to; rename(2) then puts from in its place
// at once, so no moment passes without a file of that name.
uint16_t targetReplaceFile(const char* from, const char* to)
{
    uint16_t injected;
    if (failureInjected("replace", to, &injected))
        return injected;
    RenameEnds ends;
    if (uint16_t code = resolveRenameEnds(from, to, ends))
        return code;
    if (!ends.toEnd.exists)
        return missingOrError(ends.to, ends.toEnd, ENOENT);
    if (S_ISDIR(ends.toEnd.status.st_mode) || isReadOnly(ends.toEnd.status))
        return codeAccessDenied;
    if (renameBeneath(ends.from, ends.to) != 0)
        return dosErrorOf(errno);
    return 0;
}

// An entry of that name, whatever it is, gives 5 as on DOS; so does a
// directory that is not empty.
uint16_t dosMakeDirectory(const char* path)
{
    uint16_t injected;
    if (failureInjected("make directory", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::keep, hostPath, &pathEnd))
        return code;
    if (makeDirectoryBeneath(hostPath) == 0)
        return 0;
    return errno == EEXIST ? static_cast<uint16_t>(codeAccessDenied) : missingOrError(hostPath, pathEnd, errno);
}

uint16_t dosRemoveDirectory(const char* path)
{
    uint16_t injected;
    if (failureInjected("remove directory", path, &injected))
        return injected;
    HostPath hostPath;
    PathEnd pathEnd;
    if (uint16_t code = hostPathOf(path, LastLink::keep, hostPath, &pathEnd))
        return code;
    if (!pathEnd.exists)
        return missingOrError(hostPath, pathEnd, ENOENT);
    if (!S_ISDIR(pathEnd.status.st_mode))
        return codeAccessDenied;
    if (removeDirectoryBeneath(hostPath) == 0)
        return 0;
    return errno == ENOTEMPTY || errno == EEXIST ? static_cast<uint16_t>(codeAccessDenied)
                                                 : missingOrError(hostPath, pathEnd, errno);
}
