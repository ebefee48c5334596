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

bool moreComponents(const char* text, size_t length, size_t at)
{
    while (at < length && text[at] == '/')
        ++at;
    return at < length;
}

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

// The folders walks reached in this run, by their drive and the DOS
// components that lead to them ("/MSG/MAIL8"), with their host path and
// status: a walk into a folder reached before goes on from there instead
// of looking at each folder on the way again. The components compare
// case-blind, for within a run a name stands for the entry it was first
// found as. Only walks that look at a file use them (host_drives.h); a
// folder becoming busy, or a change by others that the run may not see
// (forgetFolders), forgets them all.
const size_t walkedComponentsCapacity = 512;

struct WalkedPlace {
    int drive;
    size_t componentsLength;
    char components[walkedComponentsCapacity];
    size_t length;
    HostPath path;
    struct stat status;
};

const size_t walkedCapacity = 16;
WalkedPlace walkedFolders[walkedCapacity];
size_t walkedCount;
size_t walkedReplaced;
// The last regular file a walk reached without a link, and its end, for
// opening it again at once (host_files.cpp).
WalkedPlace walkedFile;
PathEnd walkedFileEnd;
bool fileWalked;

// The folders where the run has made or tried a change: where it works,
// others may be at work too (the output folder and its turn, above all),
// and a walk through them looks at each folder afresh, as things are now.
const size_t busyCapacity = 64;
struct FolderIdentity {
    dev_t device;
    ino_t inode;
};
FolderIdentity busyFolders[busyCapacity];
size_t busyCount;

bool isBusy(const struct stat& folder)
{
    if (busyCount > busyCapacity)
        return true;
    for (size_t i = 0; i < busyCount; ++i) {
        if (busyFolders[i].device == folder.st_dev && busyFolders[i].inode == folder.st_ino)
            return true;
    }
    return false;
}

// The folders where the run has made or tried a change, by their DOS
// components as well: a folder swapped for another under the same name
// (a link put in its place) is as busy as the one it replaced.
const size_t busyPathCapacity = 16;
struct BusyPath {
    int drive;
    size_t length;
    char components[walkedComponentsCapacity];
};
BusyPath busyPaths[busyPathCapacity];
size_t busyPathCount;

// Whether the first length bytes of the components lead to or through a
// busy folder.
bool onBusyPath(int drive, const char* components, size_t length)
{
    if (busyPathCount > busyPathCapacity)
        return true;
    for (size_t i = 0; i < busyPathCount; ++i) {
        const BusyPath& busy = busyPaths[i];
        if (busy.drive == drive && busy.length <= length && (busy.length == length || components[busy.length] == '/') &&
            sameIgnoringCase(TextSpan{busy.components, static_cast<uint16_t>(busy.length)},
                             TextSpan{components, static_cast<uint16_t>(busy.length)}))
            return true;
    }
    return false;
}

// The folder of the last component of a walk made for a change is busy.
void noteBusyPath(int drive, const char* components, size_t length)
{
    while (length > 0 && components[length - 1] == '/')
        --length;
    while (length > 0 && components[length - 1] != '/')
        --length;
    while (length > 0 && components[length - 1] == '/')
        --length;
    forgetWalkedPlaces();
    if (onBusyPath(drive, components, length))
        return;
    // With no room left, or a path too long to keep, every folder is busy.
    if (busyPathCount < busyPathCapacity && length <= walkedComponentsCapacity) {
        BusyPath& busy = busyPaths[busyPathCount];
        busy.drive = drive;
        busy.length = length;
        memcpy(busy.components, components, length);
    } else {
        busyPathCount = busyPathCapacity;
    }
    ++busyPathCount;
}

bool sameComponents(const WalkedPlace& place, int drive, const char* components, size_t length)
{
    return place.drive == drive && place.componentsLength == length &&
           sameIgnoringCase(TextSpan{place.components, static_cast<uint16_t>(length)},
                            TextSpan{components, static_cast<uint16_t>(length)});
}

void keepPlace(WalkedPlace& place, int drive, const char* components, size_t componentsLength, const char* path,
               size_t length, const struct stat& status)
{
    place.drive = drive;
    place.componentsLength = componentsLength;
    memcpy(place.components, components, componentsLength);
    place.length = length;
    memcpy(place.path, path, length + 1);
    place.status = status;
}

void keepFolder(int drive, const char* components, size_t componentsLength, const char* path, size_t length,
                const struct stat& status)
{
    if (componentsLength > walkedComponentsCapacity)
        return;
    for (size_t i = 0; i < walkedCount; ++i) {
        if (sameComponents(walkedFolders[i], drive, components, componentsLength))
            return;
    }
    size_t slot = walkedCount < walkedCapacity ? walkedCount++ : walkedReplaced++ % walkedCapacity;
    keepPlace(walkedFolders[slot], drive, components, componentsLength, path, length, status);
}

// The folder walked to before that leads furthest along the components,
// with at least one component still to walk; null when there is none.
const WalkedPlace* walkedFolderOn(int drive, const char* components, size_t length)
{
    const WalkedPlace* best = nullptr;
    for (size_t i = 0; i < walkedCount; ++i) {
        const WalkedPlace& place = walkedFolders[i];
        size_t at = place.componentsLength;
        if (at >= length || components[at] != '/' || !moreComponents(components, length, at) ||
            (best != nullptr && best->componentsLength >= at) || !sameComponents(place, drive, components, at))
            continue;
        best = &place;
    }
    return best;
}

} // namespace

void forgetWalkedPlaces()
{
    walkedCount = 0;
    fileWalked = false;
}

void noteBusyFolder(const struct stat& folder)
{
    forgetWalkedPlaces();
    if (isBusy(folder))
        return;
    // With no room left, every folder counts as busy.
    if (busyCount < busyCapacity)
        busyFolders[busyCount] = FolderIdentity{folder.st_dev, folder.st_ino};
    ++busyCount;
}

void forgetBusyFolders()
{
    busyCount = 0;
    busyPathCount = 0;
    forgetWalkedPlaces();
}

bool walkedFileAt(int drive, const char* components, size_t length, HostPath path, PathEnd* end)
{
    if (!fileWalked || !sameComponents(walkedFile, drive, components, length))
        return false;
    memcpy(path, walkedFile.path, walkedFile.length + 1);
    *end = walkedFileEnd;
    return true;
}

uint16_t walkBeneath(int drive, const char* components, size_t componentsLength, LastLink lastLink, HostPath path,
                     PathEnd* end, Walk walk)
{
    bool followLast = lastLink != LastLink::keep;
    const char* dosName = nullptr;
    size_t dosNameLength = 0;
    size_t length;
    struct stat directory;
    size_t at = 0;
    // Whether the walk has gone through a link or a busy folder: what it
    // reaches from there on is not kept.
    if (walk == Walk::change)
        noteBusyPath(drive, components, componentsLength);
    bool keeps = walk == Walk::remembered;
    const WalkedPlace* walked = keeps ? walkedFolderOn(drive, components, componentsLength) : nullptr;
    if (walked != nullptr) {
        length = walked->length;
        memcpy(path, walked->path, length + 1);
        directory = walked->status;
        at = walked->componentsLength;
    } else {
        length = driveRootLength(drive);
        memcpy(path, driveRoot(drive), length + 1);
        if (!statusOf(path, length, &directory))
            return unseenFolder();
        keeps = keeps && !isBusy(directory) && !onBusyPath(drive, components, 0);
        if (keeps)
            keepFolder(drive, components, 0, path, length, directory);
    }
    *end = PathEnd{true, false, directory, directory};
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
            found = appendEntry(path, length, directory, name, nameLength, &status,
                                !isBusy(directory) && !onBusyPath(drive, components, name - components));
        } else if (isDots(name, nameLength, 1) || isDots(name, nameLength, 2)) {
            // A link's target names host entries, "." and ".." among them.
            if (nameLength == 2) {
                while (length > 0 && path[--length] != '/') {
                }
                path[length] = 0;
                if (!statusOf(path, length, &directory))
                    return unseenFolder();
            }
            *end = PathEnd{true, false, directory, directory};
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
            *end = PathEnd{false, found == Lookup::refused, directory, directory};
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
        *end = PathEnd{true, false, status, directory};
        directory = status;
        keeps = keeps && links == 0 && !isBusy(directory) && !onBusyPath(drive, components, at);
        if (!last && keeps)
            keepFolder(drive, components, at, path, length, directory);
    }
    if (length == 0)
        memcpy(path, "/", 2);
    if (end->exists && keeps && links == 0 && S_ISREG(end->status.st_mode) &&
        componentsLength <= walkedComponentsCapacity) {
        keepPlace(walkedFile, drive, components, componentsLength, path, length, end->status);
        walkedFileEnd = *end;
        fileWalked = true;
    }
    return 0;
}

} // namespace host
