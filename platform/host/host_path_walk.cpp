#include "host_path_walk.h"
#include "seam/dos_codes.h"
#include "host_errors.h"
#include "host_name_lookup.h"
#include "text/letter_case.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace host {

namespace {

// As many links as the kernel follows in one path.
const int linkLimit = 40;

// The literal serves both names, so count may only be 1 or 2.
bool isDots(const char* name, size_t length, size_t count)
{
    return length == count && memcmp(name, "..", count) == 0;
}

// The next component of a "/a/b" text from place at on; false at its end.
bool nextComponent(const char* text, size_t length, size_t& at, const char*& name, size_t& nameLength)
{
    while (at < length && text[at] == '/')
        ++at;
    if (at >= length)
        return false;
    size_t start = at;
    while (at < length && text[at] != '/')
        ++at;
    name = text + start;
    nameLength = at - start;
    return true;
}

// Takes at by value: looking ahead does not move the caller's place, and trailing slashes count as
// nothing left.
bool moreComponents(const char* text, size_t length, size_t at)
{
    while (at < length && text[at] == '/')
        ++at;
    return at < length;
}

// An empty path stands for the host's root. Unlike lstat, stat follows links, so a drive root that
// is itself a link gives its target's status.
bool statusOf(const char* path, size_t length, struct stat* status)
{
    return stat(length == 0 ? "/" : path, status) == 0;
}

// The code for a folder on the way that could not be looked at, errno
// saying why: no such path, or the failure of the device or the host.
uint16_t unseenFolder()
{
    return saysNotThere(errno) ? static_cast<uint16_t>(codePathNotFound) : dosErrorOf(errno);
}

// The link's target, then what was left of the links before it, as the
// components still to walk in pending; false when they do not fit.
bool takeLinkTarget(const char* link, HostPath pending, size_t& pendingLength, size_t& pendingAt)
{
    HostPath linkTarget;
    HostPath nextPending;
    ssize_t got = readlink(link, linkTarget, sizeof linkTarget);
    if (got < 0)
        return false;
    errno = ENAMETOOLONG;
    if (got == 0 || static_cast<size_t>(got) >= sizeof linkTarget)
        return false;
    size_t rest = pendingLength - pendingAt;
    if (static_cast<size_t>(got) + 1 + rest >= sizeof nextPending)
        return false;
    memcpy(nextPending, linkTarget, static_cast<size_t>(got));
    nextPending[got] = '/';
    memcpy(nextPending + got + 1, pending + pendingAt, rest);
    pendingLength = static_cast<size_t>(got) + 1 + rest;
    memcpy(pending, nextPending, pendingLength);
    pendingAt = 0;
    return true;
}

// A program the operator installed as a link to a file outside the drives:
// a DOS program's name and an executable file.
bool isProgram(const char* name, size_t length, const char* path)
{
    if (length < 4)
        return false;
    TextSpan extension{name + length - 4, 4};
    if (!sameIgnoringCase(extension, literal(".EXE")) && !sameIgnoringCase(extension, literal(".COM")))
        return false;
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

} // namespace

uint16_t walkBeneath(int drive, const char* components, size_t componentsLength, LastLink lastLink, HostPath path,
                     PathEnd* end)
{
    bool followLast = lastLink != LastLink::keep;
    const char* dosName = nullptr;
    size_t dosNameLength = 0;
    size_t length = driveRootLength(drive);
    memcpy(path, driveRoot(drive), length + 1);
    struct stat directory;
    if (!statusOf(path, length, &directory))
        return unseenFolder();
    *end = PathEnd{true, false, directory};
    size_t at = 0;
    // The components of the links being followed ("/a/b").
    HostPath pending;
    size_t pendingLength = 0;
    size_t pendingAt = 0;
    int links = 0;
    for (;;) {
        const char* name;
        size_t nameLength;
        bool fromLink = nextComponent(pending, pendingLength, pendingAt, name, nameLength);
        if (!fromLink) {
            if (pendingLength > 0) {
                // A link followed to its end: it must have stayed inside.
                pendingLength = pendingAt = 0;
                bool lastLeft = !moreComponents(components, componentsLength, at);
                if (driveHolding(path, length) < 0 &&
                    !(lastLeft && lastLink == LastLink::followToProgram && isProgram(dosName, dosNameLength, path)))
                    return lastLeft ? codeFileNotFound : codePathNotFound;
            }
            if (!nextComponent(components, componentsLength, at, name, nameLength))
                break;
            dosName = name;
            dosNameLength = nameLength;
        }
        bool last = !moreComponents(pending, pendingLength, pendingAt) && !moreComponents(components, componentsLength, at);
        size_t directoryLength = length;
        struct stat status;
        Lookup found;
        if (!fromLink) {
            found = appendEntry(path, length, directory, name, nameLength, &status);
        } else if (isDots(name, nameLength, 1) || isDots(name, nameLength, 2)) {
            // A link's target names host entries, "." and ".." among them.
            if (nameLength == 2) {
                while (length > 0 && path[--length] != '/') {
                }
                path[length] = 0;
                if (!statusOf(path, length, &directory))
                    return unseenFolder();
            }
            *end = PathEnd{true, false, directory};
            continue;
        } else {
            found = Lookup::missing;
            if (appendComponent(path, length, hostPathCapacity, name, nameLength)) {
                if (lstat(path, &status) == 0)
                    found = Lookup::found;
                else if (!saysNotThere(errno))
                    found = Lookup::failed;
            }
            if (found != Lookup::found)
                path[length = directoryLength] = 0;
        }
        // A failure is the answer, wherever on the path it was.
        if (found == Lookup::failed)
            return dosErrorOf(errno);
        if (found != Lookup::found) {
            if (!last)
                return found == Lookup::refused ? codeAccessDenied : codePathNotFound;
            if (!appendComponent(path, length, hostPathCapacity, name, nameLength))
                return codePathNotFound;
            *end = PathEnd{false, found == Lookup::refused, directory};
            continue;
        }
        if (S_ISLNK(status.st_mode) && (!last || followLast)) {
            if (++links > linkLimit)
                return codePathNotFound;
            if (!takeLinkTarget(path, pending, pendingLength, pendingAt))
                return unseenFolder();
            length = directoryLength;
            if (pending[0] == '/')
                length = 0;
            path[length] = 0;
            if (!statusOf(path, length, &directory))
                return unseenFolder();
            continue;
        }
        if (!last && !S_ISDIR(status.st_mode))
            return codePathNotFound;
        directory = status;
        *end = PathEnd{true, false, status};
    }
    if (length == 0)
        memcpy(path, "/", 2);
    return 0;
}

} // namespace host
