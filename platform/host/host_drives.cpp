#include "host_drives.h"
#include "letter_case.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

namespace {

const int driveCount = 26;
const int driveC = 2;

struct Drive {
    bool mapped;
    size_t rootLength;
    char root[hostPathCapacity]; // no trailing "/"; empty for the host's root
};

Drive drives[driveCount];
// The drive that holds the current directory; noDrive when none does.
const int noDrive = -1;
int current = noDrive;

// The current directory below the current drive's root as "/A/B", and the
// path being resolved in the same form; both empty at the root.
char currentPath[hostPathCapacity];
size_t currentPathLength;
char logicalPath[hostPathCapacity];
size_t logicalPathLength;

// Scratch room for a path handed to the C library, and its canonical form.
char scratchPath[hostPathCapacity];
char canonicalPath[hostPathCapacity];

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isDotDot(const char* name, size_t length)
{
    return length == 2 && name[0] == '.' && name[1] == '.';
}

// The canonical form of a path, empty for the host's root; the path itself
// when it has none. Gives its length, or -1 when the path does not fit.
long canonical(const char* path, size_t length)
{
    if (length >= hostPathCapacity)
        return -1;
    memcpy(scratchPath, path, length);
    scratchPath[length] = 0;
    if (realpath(scratchPath, canonicalPath) == nullptr) {
        memcpy(canonicalPath, scratchPath, length + 1);
        return static_cast<long>(length);
    }
    if (strcmp(canonicalPath, "/") == 0)
        canonicalPath[0] = 0;
    return static_cast<long>(strlen(canonicalPath));
}

void mapDrive(int drive, const char* directory, size_t length)
{
    long rootLength = canonical(directory, length);
    if (rootLength < 0)
        return;
    drives[drive].mapped = true;
    drives[drive].rootLength = static_cast<size_t>(rootLength);
    memcpy(drives[drive].root, canonicalPath, drives[drive].rootLength + 1);
}

void readDriveMap()
{
    for (Drive& drive : drives) {
        drive.mapped = false;
        drive.rootLength = 0;
        drive.root[0] = 0;
    }
    current = noDrive;
    currentPathLength = 0;
    currentPath[0] = 0;
    const char* map = getenv("REQSRV_DRIVES");
    if (map == nullptr || *map == 0) {
        mapDrive(driveC, "/", 1);
        return;
    }
    for (const char* entry = map;; ++entry) {
        const char* end = strchr(entry, ';');
        size_t length = end == nullptr ? strlen(entry) : static_cast<size_t>(end - entry);
        if (length >= 3 && entry[1] == '=') {
            char letter = upperCase(entry[0]);
            if (letter >= 'A' && letter <= 'Z')
                mapDrive(letter - 'A', entry + 2, length - 2);
        }
        if (end == nullptr)
            return;
        entry = end;
    }
}

// Appends "/" and a name to a path of the given capacity; false when it
// does not fit with its NUL.
bool appendComponent(char* path, size_t& length, size_t capacity, const char* name, size_t nameLength)
{
    if (length + 1 + nameLength >= capacity)
        return false;
    path[length] = '/';
    memcpy(path + length + 1, name, nameLength);
    length += 1 + nameLength;
    path[length] = 0;
    return true;
}

// Whether a path lies below a root: the root itself, or the root and "/".
bool isBelow(const Drive& drive, const char* path, size_t length)
{
    if (length < drive.rootLength || memcmp(path, drive.root, drive.rootLength) != 0)
        return false;
    return length == drive.rootLength || path[drive.rootLength] == '/';
}

// The drive whose directory holds the path, the longest match winning; -1
// when none does.
int driveHolding(const char* path, size_t length)
{
    int best = -1;
    for (int drive = 0; drive < driveCount; ++drive) {
        if (!drives[drive].mapped || !isBelow(drives[drive], path, length))
            continue;
        if (best < 0 || drives[drive].rootLength > drives[best].rootLength)
            best = drive;
    }
    return best;
}

// DOS looks names up without taking a handle; a directory listing here
// takes one. A handle kept in reserve lets the lookup work when the
// program's own files have used up all the others.
int reserveHandle = -1;

void keepReserveHandle()
{
    if (reserveHandle < 0)
        reserveHandle = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

int openListing(const char* directory)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int listing = open(directory, flags);
    if (listing < 0 && (errno == EMFILE || errno == ENFILE) && reserveHandle >= 0) {
        // Nothing was written through the reserve, so its close loses nothing.
        (void)close(reserveHandle);
        reserveHandle = -1;
        listing = open(directory, flags);
    }
    return listing;
}

void closeListing(int listing)
{
    // A directory is only read through the listing: its close loses nothing.
    (void)close(listing);
    keepReserveHandle();
}

// Raw directory records as getdents64 hands them out, a block at a time.
// The kernel lays each one out as: the 64-bit inode, the 64-bit offset of
// the next record, the 16-bit length of this record, the 8-bit entry type,
// then the name and its NUL.
alignas(8) char listingBytes[32768];
const size_t recordLengthAt = 16;
const size_t recordNameAt = 19;
char bestEntry[NAME_MAX + 1];

// The entry of the directory that matches the name case-blind, the first
// in byte order when several do; nullptr when none does.
const char* caseBlindEntry(const char* directory, const char* name, size_t nameLength)
{
    // No entry's name is longer.
    if (nameLength > NAME_MAX)
        return nullptr;
    TextSpan wanted{name, static_cast<uint16_t>(nameLength)};
    int listing = openListing(directory);
    if (listing < 0)
        return nullptr;
    bool found = false;
    for (;;) {
        long got = syscall(SYS_getdents64, listing, listingBytes, sizeof listingBytes);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            uint16_t recordLength;
            memcpy(&recordLength, listingBytes + at + recordLengthAt, sizeof recordLength);
            const char* entry = listingBytes + at + recordNameAt;
            at += recordLength;
            if (!sameIgnoringCase(literal(entry), wanted))
                continue;
            if (!found || strcmp(entry, bestEntry) < 0) {
                memcpy(bestEntry, entry, nameLength + 1);
                found = true;
            }
        }
    }
    closeListing(listing);
    return found ? bestEntry : nullptr;
}

bool isDirectory(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Appends the entry for a name to the directory in hostPath: the name
// itself when it exists, else the case-blind match, else (for the last
// component of a path, in a directory that exists) the name as given.
bool appendEntry(HostPath hostPath, size_t& length, const char* name, size_t nameLength, bool last)
{
    size_t directoryLength = length;
    if (!appendComponent(hostPath, length, hostPathCapacity, name, nameLength))
        return false;
    struct stat status;
    if (lstat(hostPath, &status) == 0)
        return true;
    hostPath[directoryLength] = 0;
    const char* directory = directoryLength == 0 ? "/" : hostPath;
    const char* entry = caseBlindEntry(directory, name, nameLength);
    if (entry == nullptr && (!last || !isDirectory(directory)))
        return false;
    length = directoryLength;
    // A case-blind match is as long as the name, so it fits where the name did.
    return appendComponent(hostPath, length, hostPathCapacity, entry == nullptr ? name : entry, nameLength);
}

// The components of a DOS path, after the drive, onto logicalPath; ".."
// never climbs above the drive's root.
bool addDosComponents(const char* rest)
{
    const char* start = rest;
    for (const char* c = rest;; ++c) {
        if (*c != 0 && !isSeparator(*c))
            continue;
        size_t length = static_cast<size_t>(c - start);
        if (isDotDot(start, length)) {
            while (logicalPathLength > 0 && logicalPath[--logicalPathLength] != '/') {
            }
            logicalPath[logicalPathLength] = 0;
        } else if (length > 0 && !(length == 1 && *start == '.')) {
            if (!appendComponent(logicalPath, logicalPathLength, hostPathCapacity, start, length))
                return false;
        }
        if (*c == 0)
            return true;
        start = c + 1;
    }
}

// The components of a host path below a root, each as "/" and a name,
// empty ones left out.
bool addHostComponents(const char* path, size_t length, char* out, size_t& outLength, size_t capacity)
{
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && path[end] != '/')
            ++end;
        if (end > start && !appendComponent(out, outLength, capacity, path + start, end - start))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// A current directory that no drive holds, or one the host cannot name,
// leaves the program without a current drive: every path that leans on it
// is refused rather than taken from some other directory.
void setUpDrives()
{
    keepReserveHandle();
    readDriveMap();
    char* directory = scratchPath;
    if (getcwd(directory, hostPathCapacity) == nullptr)
        return;
    size_t length = strlen(directory);
    int drive = driveHolding(directory, length);
    if (drive < 0)
        return;
    size_t rootLength = drives[drive].rootLength;
    if (!addHostComponents(directory + rootLength, length - rootLength, currentPath, currentPathLength, hostPathCapacity))
        return;
    current = drive;
}

int currentDrive()
{
    return current;
}

bool driveMapped(int drive)
{
    return drive >= 0 && drive < driveCount && drives[drive].mapped;
}

bool currentDirectory(int drive, char* directory, size_t capacity)
{
    // The path starts with "/", which the DOS form leaves out.
    size_t length = drive == current && currentPathLength > 0 ? currentPathLength - 1 : 0;
    if (length >= capacity)
        return false;
    for (size_t i = 0; i < length; ++i)
        directory[i] = currentPath[i + 1] == '/' ? '\\' : currentPath[i + 1];
    directory[length] = 0;
    return true;
}

uint16_t resolvePath(const char* dosPath, HostPath hostPath)
{
    const uint16_t pathNotFound = 3;
    int drive = current;
    const char* rest = dosPath;
    if (dosPath[0] != 0 && dosPath[1] == ':') {
        drive = upperCase(dosPath[0]) - 'A';
        rest = dosPath + 2;
    }
    if (!driveMapped(drive))
        return pathNotFound;

    logicalPathLength = 0;
    if (!isSeparator(rest[0]) && drive == current) {
        memcpy(logicalPath, currentPath, currentPathLength);
        logicalPathLength = currentPathLength;
    }
    logicalPath[logicalPathLength] = 0;
    if (!addDosComponents(rest))
        return pathNotFound;

    size_t length = drives[drive].rootLength;
    memcpy(hostPath, drives[drive].root, length + 1);
    size_t at = 0;
    while (at < logicalPathLength) {
        size_t start = at + 1;
        size_t end = start;
        while (end < logicalPathLength && logicalPath[end] != '/')
            ++end;
        if (!appendEntry(hostPath, length, logicalPath + start, end - start, end == logicalPathLength))
            return pathNotFound;
        at = end;
    }
    if (length == 0)
        memcpy(hostPath, "/", 2);
    return 0;
}

bool dosFormOf(const char* hostDirectory, size_t length, char* dosPath, size_t capacity)
{
    long canonicalLength = canonical(hostDirectory, length);
    if (canonicalLength < 0)
        return false;
    int drive = driveHolding(canonicalPath, static_cast<size_t>(canonicalLength));
    if (drive < 0 || capacity < 4)
        return false;
    // "X:" and the components as "/A/B", then the separators turned.
    dosPath[0] = static_cast<char>('A' + drive);
    dosPath[1] = ':';
    char* below = dosPath + 2;
    size_t belowLength = 0;
    size_t rootLength = drives[drive].rootLength;
    if (!addHostComponents(canonicalPath + rootLength, static_cast<size_t>(canonicalLength) - rootLength, below, belowLength,
                           capacity - 2))
        return false;
    if (belowLength == 0)
        memcpy(below, "/", 2);
    for (char* c = below; *c != 0; ++c) {
        if (*c == '/')
            *c = '\\';
    }
    return true;
}

} // namespace host
