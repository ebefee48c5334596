#include "host_name_lookup.h"
#include "host_beneath.h"
#include "host_errors.h"
#include "text/letter_case.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

namespace {

// DOS looks names up without taking a handle; a directory listing here
// takes one. A handle kept in reserve lets the lookup work when the
// program's own files have used up all the others.
int reserveHandle = -1;

void keepReserveHandle()
{
    if (reserveHandle < 0)
        reserveHandle = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The names of the run's index and of its bindings, each stored once. The
// storage is fixed: a folder whose names do not fit is read anew for each
// lookup instead, which costs time but gives the same entries.
const size_t poolCapacity = size_t(4) << 20;
char namePool[poolCapacity];
size_t poolUsed;

// A folder whose listing failed at the device stays unread: it is tried
// again, never taken as one that cannot be listed.
enum class Listing : uint8_t { unread, indexed, tooLarge, refused, failed };

struct Folder {
    dev_t device;
    ino_t inode;
    Listing listing;
};
const uint32_t folderCapacity = 4096;
Folder folders[folderCapacity];
uint32_t folderCount;

// A name in a table: its folder's number (0 marks a free slot), where its
// bytes are in the pool, and its length.
struct NameSlot {
    uint32_t folder;
    uint32_t at;
    uint16_t length;
};

// Open addressing, kept at most half full.
struct NameTable {
    NameSlot* slots;
    size_t size; // a power of two
    size_t used;
};
const size_t indexSize = size_t(1) << 17;
NameSlot indexSlots[indexSize];
NameTable nameIndex = {indexSlots, indexSize, 0};
const size_t bindingSize = size_t(1) << 13;
NameSlot bindingSlots[bindingSize];
NameTable bindings = {bindingSlots, bindingSize, 0};

TextSpan spanOf(const char* bytes, size_t length)
{
    return TextSpan{bytes, static_cast<uint16_t>(length)};
}

size_t hashOf(uint32_t folder, const char* name, size_t length)
{
    uint32_t hash = 2166136261u ^ folder;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(upperCase(name[i]))) * 16777619u;
    return hash;
}

// The slot that holds the name case-blind, or the free slot where it would go.
NameSlot& slotFor(NameTable& table, uint32_t folder, const char* name, size_t length)
{
    size_t mask = table.size - 1;
    for (size_t i = hashOf(folder, name, length) & mask;; i = (i + 1) & mask) {
        NameSlot& slot = table.slots[i];
        if (slot.folder == 0)
            return slot;
        if (slot.folder == folder && slot.length == length &&
            sameIgnoringCase(spanOf(namePool + slot.at, length), spanOf(name, length)))
            return slot;
    }
}

// Puts a name into its free slot; false when the table or the pool is full.
bool fill(NameTable& table, NameSlot& slot, uint32_t folder, const char* name, size_t length)
{
    if (table.used + 1 > table.size / 2 || poolUsed + length > poolCapacity)
        return false;
    memcpy(namePool + poolUsed, name, length);
    slot = NameSlot{folder, static_cast<uint32_t>(poolUsed), static_cast<uint16_t>(length)};
    poolUsed += length;
    ++table.used;
    return true;
}

// The folder's number in the run's table, from 1; 0 when the table is full.
uint32_t folderOf(const struct stat& directory)
{
    for (uint32_t i = 0; i < folderCount; ++i) {
        if (folders[i].device == directory.st_dev && folders[i].inode == directory.st_ino)
            return i + 1;
    }
    if (folderCount == folderCapacity)
        return 0;
    folders[folderCount] = Folder{directory.st_dev, directory.st_ino, Listing::unread};
    return ++folderCount;
}

int openListing(const char* directory)
{
    return openOwnDirectory(directory, O_RDONLY | O_DIRECTORY);
}

// Raw directory records as getdents64 hands them out, a block at a time,
// into fixed storage. Not readdir: opendir takes its buffer from the heap,
// and a whole job of the service allocates nothing (the memory check counts
// its heap allocations).
// The kernel lays each one out as: the 64-bit inode, the 64-bit offset of
// the next record, the 16-bit length of this record, the 8-bit entry type,
// then the name and its NUL.
alignas(8) char listingBytes[32768];
const size_t recordLengthAt = 16;
const size_t recordNameAt = 19;

// Hands each name of the directory to take, one listing through; false when
// the directory cannot be listed or take refuses a name. *error receives
// the errno of a listing that failed, 0 otherwise.
template <typename Take>
bool eachName(const char* directory, Take take, int* error)
{
    *error = 0;
    int listing = openListing(directory);
    if (listing < 0) {
        *error = errno;
        return false;
    }
    bool whole = true;
    for (;;) {
        long got = syscall(SYS_getdents64, listing, listingBytes, sizeof listingBytes);
        if (got < 0) {
            *error = errno;
            whole = false;
        }
        if (got <= 0 || !whole)
            break;
        for (long at = 0; at < got && whole;) {
            uint16_t recordLength;
            memcpy(&recordLength, listingBytes + at + recordLengthAt, sizeof recordLength);
            const char* entry = listingBytes + at + recordNameAt;
            at += recordLength;
            whole = take(entry);
        }
    }
    closeOwnDirectory(listing);
    return whole;
}

// What a listing that failed leaves: a failure of the device or the host
// (errno set again for the caller), or a folder that cannot be listed.
bool listingFailed(int error)
{
    if (leavesUnlisted(error))
        return false;
    errno = error;
    return true;
}

// Reads a folder into the index: for each name, the entry first in byte
// order of those that match it case-blind.
Listing indexFolder(uint32_t folder, const char* directory)
{
    bool room = true;
    int error;
    bool listed = eachName(directory, [&](const char* entry) {
        size_t length = strlen(entry);
        NameSlot& slot = slotFor(nameIndex, folder, entry, length);
        if (slot.folder == 0) {
            room = fill(nameIndex, slot, folder, entry, length);
            return room;
        }
        // A match of the same length: the first in byte order takes its place.
        if (memcmp(entry, namePool + slot.at, length) < 0)
            memcpy(namePool + slot.at, entry, length);
        return true;
    }, &error);
    if (!room)
        return Listing::tooLarge;
    if (listed)
        return Listing::indexed;
    return listingFailed(error) ? Listing::failed : Listing::refused;
}

// Room for an entry's name and its NUL.
typedef char EntryName[NAME_MAX + 1];

// The case-blind match first in byte order into best, one listing through,
// for a folder the index has no room for.
Lookup scanFolder(const char* directory, const char* name, size_t nameLength, EntryName best)
{
    bool found = false;
    TextSpan wanted = spanOf(name, nameLength);
    int error;
    bool listed = eachName(directory, [&](const char* entry) {
        if (sameIgnoringCase(literal(entry), wanted) && (!found || strcmp(entry, best) < 0)) {
            memcpy(best, entry, nameLength + 1);
            found = true;
        }
        return true;
    }, &error);
    if (found)
        return Lookup::found;
    if (listed)
        return Lookup::missing;
    return listingFailed(error) ? Lookup::failed : Lookup::refused;
}

// The case-blind match first in byte order into best.
Lookup caseBlindEntry(uint32_t folder, const char* directory, const char* name, size_t nameLength, EntryName best)
{
    Folder* known = folder == 0 ? nullptr : &folders[folder - 1];
    if (known != nullptr && known->listing == Listing::unread) {
        Listing listing = indexFolder(folder, directory);
        if (listing == Listing::failed)
            return Lookup::failed;
        known->listing = listing;
    }
    if (known == nullptr || known->listing == Listing::tooLarge)
        return scanFolder(directory, name, nameLength, best);
    if (known->listing == Listing::refused)
        return Lookup::refused;
    NameSlot& slot = slotFor(nameIndex, folder, name, nameLength);
    if (slot.folder == 0)
        return Lookup::missing;
    memcpy(best, namePool + slot.at, nameLength);
    best[nameLength] = 0;
    return Lookup::found;
}

// What an lstat or fstatat that failed says of the entry: missing, or
// failed when the device or the host did (errno kept for the caller).
Lookup failedStatus(int error)
{
    errno = error;
    return saysNotThere(error) ? Lookup::missing : Lookup::failed;
}

// Appends "/" and the entry to path when it exists, with its lstat status.
Lookup tryEntry(HostPath path, size_t& length, const char* entry, size_t entryLength, struct stat* status)
{
    size_t directoryLength = length;
    if (!appendComponent(path, length, hostPathCapacity, entry, entryLength))
        return Lookup::missing;
    if (lstat(path, status) == 0)
        return Lookup::found;
    int error = errno;
    length = directoryLength;
    path[length] = 0;
    return failedStatus(error);
}

// From now on in this run, the name stands for the entry.
void bind(uint32_t folder, const char* name, const char* entry, size_t length)
{
    if (folder == 0)
        return;
    NameSlot& slot = slotFor(bindings, folder, name, length);
    if (slot.folder == 0)
        (void)fill(bindings, slot, folder, entry, length); // no room: the name is looked up afresh each time
    else
        memcpy(namePool + slot.at, entry, length);
}

// Trying every case of a name costs a lookup each, reading a folder about
// a lookup for every 32 bytes of its size: a name of few letters in a
// large folder is found sooner by trying its cases.
const size_t directoryBytesPerLookup = 32;
const size_t mostLettersTried = 16;

size_t lettersOf(const char* name, size_t length, size_t* places)
{
    size_t count = 0;
    for (size_t i = 0; i < length && count <= mostLettersTried; ++i) {
        char upper = upperCase(name[i]);
        if (upper >= 'A' && upper <= 'Z')
            places[count++] = i;
    }
    return count;
}

bool triesCases(const Folder* folder, const struct stat& directory, size_t letters)
{
    if (folder != nullptr && folder->listing != Listing::unread)
        return false;
    return letters <= mostLettersTried &&
           (size_t(1) << letters) * directoryBytesPerLookup <= static_cast<size_t>(directory.st_size);
}

// Tries the cases of a name in byte order, upper case first and then with
// ever more of its letters from the right made lower case, as they sort:
// the first one there is the case-blind match first in byte order. Each
// is looked up in the directory itself, not along the whole path again.
// The case tried last is left in variant.
Lookup firstCase(HostPath path, size_t& length, const char* name, size_t nameLength, const size_t* places,
                 size_t letters, struct stat* status, EntryName variant)
{
    int directory = openOwnDirectory(length == 0 ? "/" : path, O_PATH | O_DIRECTORY);
    if (directory < 0 && !leavesUnlisted(errno))
        return Lookup::failed;
    Lookup found = Lookup::missing;
    for (size_t cases = size_t(1) << letters, k = 1; k < cases && found == Lookup::missing; ++k) {
        for (size_t i = 0; i < nameLength; ++i)
            variant[i] = upperCase(name[i]);
        variant[nameLength] = 0;
        for (size_t j = 0; j < letters; ++j) {
            if ((k >> (letters - 1 - j)) & 1)
                variant[places[j]] = static_cast<char>(variant[places[j]] - 'A' + 'a');
        }
        if (directory < 0)
            found = tryEntry(path, length, variant, nameLength, status);
        else if (fstatat(directory, variant, status, AT_SYMLINK_NOFOLLOW) == 0)
            found = Lookup::found;
        else
            found = failedStatus(errno);
    }
    if (directory < 0)
        return found;
    int error = errno;
    closeOwnDirectory(directory);
    if (found == Lookup::found && !appendComponent(path, length, hostPathCapacity, variant, nameLength))
        return Lookup::missing;
    errno = error;
    return found;
}

// The case-blind match first in byte order into entry, for a name found
// neither as written nor in upper case: by trying its cases, or from the
// index.
Lookup firstMatch(HostPath path, size_t& length, uint32_t folder, const struct stat& directory, const char* name,
                  size_t nameLength, struct stat* status, EntryName entry)
{
    size_t places[mostLettersTried + 1];
    size_t letters = lettersOf(name, nameLength, places);
    if (triesCases(folder == 0 ? nullptr : &folders[folder - 1], directory, letters))
        return firstCase(path, length, name, nameLength, places, letters, status, entry);
    Lookup found = caseBlindEntry(folder, length == 0 ? "/" : path, name, nameLength, entry);
    // An entry gone since the folder was read is no longer there.
    if (found == Lookup::found)
        return tryEntry(path, length, entry, nameLength, status);
    return found;
}

// What an earlier run in the same process (a test's) found is forgotten:
// its folders may be gone and their numbers given to others.
void forgetNames()
{
    if (folderCount == 0)
        return;
    memset(indexSlots, 0, sizeof indexSlots);
    memset(bindingSlots, 0, sizeof bindingSlots);
    nameIndex.used = bindings.used = 0;
    folderCount = 0;
    poolUsed = 0;
}

} // namespace

void setUpNameLookup()
{
    forgetNames();
    keepReserveHandle();
}

int openOwnDirectory(const char* path, int flags)
{
    int descriptor = openBeneath(path, flags, 0);
    if (descriptor < 0 && (errno == EMFILE || errno == ENFILE) && reserveHandle >= 0) {
        // Nothing was written through the reserve, so its close loses nothing.
        (void)close(reserveHandle);
        reserveHandle = -1;
        descriptor = openBeneath(path, flags, 0);
    }
    return descriptor;
}

void closeOwnDirectory(int descriptor)
{
    // A directory is only read through the handle: its close loses nothing.
    (void)close(descriptor);
    keepReserveHandle();
}

Lookup appendEntry(HostPath path, size_t& length, const struct stat& directory, const char* name, size_t nameLength,
                   struct stat* status)
{
    // No entry's name is longer.
    if (nameLength > NAME_MAX)
        return Lookup::missing;
    uint32_t folder = folderOf(directory);
    if (folder != 0) {
        NameSlot& bound = slotFor(bindings, folder, name, nameLength);
        // An entry gone since is looked up afresh.
        if (bound.folder != 0) {
            Lookup found = tryEntry(path, length, namePool + bound.at, nameLength, status);
            if (found != Lookup::missing)
                return found;
        }
    }
    // The entry found when it is not the name as written: its upper-case
    // form, or the case-blind match.
    EntryName matched;
    const char* entry = name;
    // A device that fails on any of the tries ends the lookup: a later
    // try that finds some other case would stand for the entry not seen.
    Lookup found = tryEntry(path, length, name, nameLength, status);
    if (found == Lookup::missing) {
        for (size_t i = 0; i < nameLength; ++i)
            matched[i] = upperCase(name[i]);
        matched[nameLength] = 0;
        entry = matched;
        if (memcmp(matched, name, nameLength) != 0)
            found = tryEntry(path, length, matched, nameLength, status);
        if (found == Lookup::missing)
            found = firstMatch(path, length, folder, directory, name, nameLength, status, matched);
    }
    if (found == Lookup::found)
        bind(folder, name, entry, nameLength);
    return found;
}

} // namespace host
