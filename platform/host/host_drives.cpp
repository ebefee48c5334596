#include "host_drives.h"
#include "seam/dos_codes.h"
#include "host_errors.h"
#include "host_name_lookup.h"
#include "seam/target.h"
#include "text/letter_case.h"
#include "text/path_characters.h"

#include "host_path_walk.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

// The current directory below the current drive's root as "/A/B"; empty
// at the root.
char currentPath[hostPathCapacity];
size_t currentPathLength;

bool isDotDot(const char* name, size_t length)
{
    return length == 2 && name[0] == '.' && name[1] == '.';
}

[[noreturn]] void refuseDriveMap(const char* entry, size_t length, const char* why, uint16_t code = codeInvalidDrive)
{
    // Nothing else was done yet: the line is all the operator gets.
    (void)fprintf(stderr, "%s: REQSRV_DRIVES entry \"%.*s\": %s\n", program_invocation_short_name,
                  static_cast<int>(length), entry, why);
    _exit(code);
}

// Whether a drive's folder is there; a device that fails on it is said as
// what it is, with its own code, never as a folder that does not exist.
void checkDriveFolder(const char* path, const char* entry, size_t length)
{
    struct stat status;
    if (stat(path[0] == 0 ? "/" : path, &status) != 0) {
        int error = errno;
        if (!saysNotThere(error))
            refuseDriveMap(entry, length, strerror(error), dosErrorOf(error));
        refuseDriveMap(entry, length, "no such directory");
    }
    if (!S_ISDIR(status.st_mode))
        refuseDriveMap(entry, length, "no such directory");
}

void mapDrive(const char* entry, size_t length)
{
    char letter = upperCase(entry[0]);
    if (length < 3 || entry[1] != '=' || letter < 'A' || letter > 'Z')
        refuseDriveMap(entry, length, "not a drive letter, \"=\" and a directory");
    Drive& drive = drives[letter - 'A'];
    if (drive.mapped)
        refuseDriveMap(entry, length, "the drive is mapped twice");
    // A relative folder would be taken from wherever the program started.
    if (entry[2] != '/')
        refuseDriveMap(entry, length, "the folder is not an absolute path");
    HostPath mappedRoot;
    long rootLength = canonicalForm(entry + 2, length - 2, mappedRoot);
    if (rootLength < 0)
        refuseDriveMap(entry, length, "no such directory");
    checkDriveFolder(mappedRoot, entry, length);
    drive.mapped = true;
    drive.rootLength = static_cast<size_t>(rootLength);
    memcpy(drive.root, mappedRoot, drive.rootLength + 1);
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
        mapDrive("C=/", 3);
        return;
    }
    for (const char* entry = map;; ++entry) {
        const char* end = strchr(entry, ';');
        mapDrive(entry, end == nullptr ? strlen(entry) : static_cast<size_t>(end - entry));
        if (end == nullptr)
            return;
        entry = end;
    }
}

// Whether a path lies below a root: the root itself, or the root and "/".
bool isBelow(const Drive& drive, const char* path, size_t length)
{
    if (length < drive.rootLength || memcmp(path, drive.root, drive.rootLength) != 0)
        return false;
    return length == drive.rootLength || path[drive.rootLength] == '/';
}

// The components of a DOS path, after the drive, onto a path in the form
// of currentPath; ".." never climbs above the drive's root. Spaces at the
// end of a component are no part of it, as DOS drops them ("C:\MSG \"
// names C:\MSG\); a component of spaces alone names nothing.
bool addDosComponents(const char* rest, HostPath logicalPath, size_t& logicalPathLength)
{
    const char* start = rest;
    for (const char* c = rest;; ++c) {
        if (*c != 0 && !isDirectorySeparator(*c))
            continue;
        size_t length = static_cast<size_t>(c - start);
        size_t spaced = length;
        while (length > 0 && start[length - 1] == ' ')
            --length;
        if (length == 0 && spaced > 0)
            return false;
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

} // namespace

long canonicalForm(const char* path, size_t length, HostPath form)
{
    if (length >= hostPathCapacity)
        return -1;
    // realpath needs the path with its NUL; a path it cannot follow stays
    // as it is.
    memcpy(form, path, length);
    form[length] = 0;
    HostPath resolved;
    if (realpath(form, resolved) == nullptr)
        return static_cast<long>(length);
    if (strcmp(resolved, "/") == 0)
        resolved[0] = 0;
    size_t resolvedLength = strlen(resolved);
    memcpy(form, resolved, resolvedLength + 1);
    return static_cast<long>(resolvedLength);
}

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

bool addHostComponents(const char* path, size_t length, char* out, size_t& outLength, size_t capacity)
{
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && path[end] != '/')
            ++end;
        // DOS drops the spaces at the end of a name, so a folder whose name
        // ends in one has no DOS name: the name would reach another folder.
        if (end > start && (path[end - 1] == ' ' || !appendComponent(out, outLength, capacity, path + start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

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

size_t driveRootLength(int drive)
{
    return drives[drive].rootLength;
}

const char* driveRoot(int drive)
{
    return drives[drive].root;
}

namespace {

// The host path on standard error, a byte that would break the line (or
// be taken for something else) shown as \xNN.
void writeHostPath(const char* path)
{
    for (const char* c = path; *c != 0; ++c) {
        uint8_t byte = static_cast<uint8_t>(*c);
        if (byte < 0x20 || byte == 0x7F)
            (void)fprintf(stderr, "\\x%02X", byte);
        else
            (void)fputc(byte, stderr);
    }
}

// Why a current directory ("/A/B" below its drive's folder) has no DOS
// name that can be given whole, or null when it has one. Its name is "X:\"
// and the folders with "\" between them: it must fit in a DOS path of the
// target's length, and no folder's name may hold a "\" (which DOS would
// read as two folders) or a control character (which no DOS name holds).
const char* noDosName(const char* below, size_t length)
{
    static_assert(targetPathLimit == 255, "the line below names the limit");
    if (2 + (length == 0 ? 1 : length) > targetPathLimit)
        return "its DOS name is longer than the 255 characters a path may have";
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(below[i]);
        if (byte == '\\')
            return "a folder's name holds \"\\\", which DOS reads as a separator";
        if (byte < 0x20)
            return "a folder's name holds a control character, which no DOS name holds";
    }
    return nullptr;
}

// The program goes on without a current drive: the run stops at its first
// file operation, which leans on the current directory.
void refuseCurrentDirectory(const char* directory, const char* why)
{
    (void)fprintf(stderr, "%s: the current directory ", program_invocation_short_name);
    writeHostPath(directory);
    (void)fprintf(stderr, " cannot be named in DOS: %s\n", why);
}

} // namespace

// A current directory that no drive holds, or one whose DOS name cannot be
// given whole, leaves the program without a current drive: every path that
// leans on it is refused rather than taken from some other directory (its
// drive's root, where a path without its folders would lead).
void setUpDrives()
{
    setUpNameLookup();
    readDriveMap();
    HostPath directory;
    if (getcwd(directory, hostPathCapacity) == nullptr)
        return;
    size_t length = strlen(directory);
    int drive = driveHolding(directory, length);
    if (drive < 0)
        return;
    size_t rootLength = drives[drive].rootLength;
    if (!addHostComponents(directory + rootLength, length - rootLength, currentPath, currentPathLength, hostPathCapacity))
        return;
    if (const char* why = noDosName(currentPath, currentPathLength)) {
        refuseCurrentDirectory(directory, why);
        currentPathLength = 0;
        currentPath[0] = 0;
        return;
    }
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

uint16_t resolveHostPath(const char* dosPath, LastLink lastLink, HostPath hostPath, PathEnd* end)
{
    int drive = current;
    const char* rest = dosPath;
    if (dosPath[0] != 0 && dosPath[1] == ':') {
        drive = upperCase(dosPath[0]) - 'A';
        rest = dosPath + 2;
    }
    if (!driveMapped(drive))
        return codePathNotFound;

    // The path being resolved, in the form of currentPath.
    HostPath logicalPath;
    size_t logicalPathLength = 0;
    if (!isDirectorySeparator(rest[0]) && drive == current) {
        memcpy(logicalPath, currentPath, currentPathLength);
        logicalPathLength = currentPathLength;
    }
    logicalPath[logicalPathLength] = 0;
    if (!addDosComponents(rest, logicalPath, logicalPathLength))
        return codePathNotFound;
    return walkBeneath(drive, logicalPath, logicalPathLength, lastLink, hostPath, end);
}

uint16_t resolvePath(const char* dosPath, HostPath hostPath)
{
    PathEnd end;
    return resolveHostPath(dosPath, LastLink::follow, hostPath, &end);
}

} // namespace host
