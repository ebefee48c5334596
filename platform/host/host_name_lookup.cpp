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

// What the run knows of a folder's names is filed under its facts key;
// forgetting them gives the folder a new key. tried counts the lookups
// spent on trying cases there, which a listing may save.
struct Folder {
    dev_t device;
    ino_t inode;
    Listing listing;
    uint32_t facts;
    size_t tried;
};
const uint32_t folderCapacity = 4096;
Folder folders[folderCapacity];
uint32_t folderCount;
uint32_t factsKeys;

// What a slot of the index says of the names that match it case-blind:
// one entry (its name in the slot), several (the first in byte order in
// the slot), or none. In a folder not listed, a name without a slot is
// not known either way.
enum class Entries : uint8_t { one, several, none };

// A name in a table: its folder's number or facts key (0 marks a free
// slot), where its bytes are in the pool, its length, and in the index
// what is known of its entries.
struct NameSlot {
    uint32_t folder;
    uint32_t at;
    uint16_t length;
    Entries entries;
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
    slot = NameSlot{folder, static_cast<uint32_t>(poolUsed), static_cast<uint16_t>(length), Entries::one};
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
    folders[folderCount] = Folder{directory.st_dev, directory.st_ino, Listing::unread, ++factsKeys, 0};
    return ++folderCount;
}

Folder* knownFolder(uint32_t folder)
{
    return folder == 0 ? nullptr : &folders[folder - 1];
}

void forgetFacts(Folder& folder)
{
    folder.listing = Listing::unread;
    folder.facts = ++factsKeys;
    folder.tried = 0;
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
// order of those that match it case-blind. What was known of its names
// before is forgotten: the listing is what the folder holds now.
Listing indexFolder(Folder& known, const char* directory)
{
    bool room = true;
    int error;
    forgetFacts(known);
    uint32_t facts = known.facts;
    bool listed = eachName(directory, [&](const char* entry) {
        size_t length = strlen(entry);
        NameSlot& slot = slotFor(nameIndex, facts, entry, length);
        if (slot.folder == 0) {
            room = fill(nameIndex, slot, facts, entry, length);
            return room;
        }
        // A match of the same length: the first in byte order takes its place.
        slot.entries = Entries::several;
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

// Lists an unread folder into the index; false when the device or the
// host failed.
bool listFolder(Folder& known, const char* directory)
{
    if (known.listing != Listing::unread)
        return true;
    Listing listing = indexFolder(known, directory);
    // What a listing cut short put into the index is no index at all.
    if (listing != Listing::indexed)
        forgetFacts(known);
    if (listing == Listing::failed)
        return false;
    known.listing = listing;
    return true;
}

// The case-blind match first in byte order into best.
Lookup caseBlindEntry(Folder* known, const char* directory, const char* name, size_t nameLength, EntryName best)
{
    if (known != nullptr && !listFolder(*known, directory))
        return Lookup::failed;
    if (known == nullptr || known->listing == Listing::tooLarge)
        return scanFolder(directory, name, nameLength, best);
    if (known->listing == Listing::refused)
        return Lookup::refused;
    NameSlot& slot = slotFor(nameIndex, known->facts, name, nameLength);
    if (slot.folder == 0 || slot.entries == Entries::none)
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

// A listing serves every later lookup in the folder, so once the cases
// tried there would have paid for one, the folder is listed instead: a
// few system calls, and a lookup's worth of time for every 64 bytes of
// the folder beyond its first block (a first block holds few names).
const size_t listingCalls = 4;
const size_t bytesListedPerLookup = 64;
const size_t firstBlock = 4096;

// Set in tried when a listing that would have paid gave no index: the
// folder has its cases tried from then on, as if it had never been tried.
const size_t neverListed = ~size_t(0) >> 1;

bool listingPays(const Folder& folder, const struct stat& directory, size_t letters)
{
    if (folder.listing != Listing::unread || folder.tried == neverListed)
        return false;
    size_t size = static_cast<size_t>(directory.st_size);
    size_t price = listingCalls + (size > firstBlock ? (size - firstBlock) / bytesListedPerLookup : 0);
    return folder.tried + (size_t(1) << letters) - 1 >= price;
}

// What the run learns of a name: it has no entry, or just this one.
void learn(Folder* folder, const char* name, size_t length, Entries entries)
{
    if (folder == nullptr)
        return;
    NameSlot& slot = slotFor(nameIndex, folder->facts, name, length);
    if (slot.folder == 0 && !fill(nameIndex, slot, folder->facts, name, length))
        return;
    memcpy(namePool + slot.at, name, length);
    slot.entries = entries;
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
Lookup firstMatch(HostPath path, size_t& length, Folder* folder, const struct stat& directory, const char* name,
                  size_t nameLength, struct stat* status, EntryName entry)
{
    size_t places[mostLettersTried + 1];
    size_t letters = lettersOf(name, nameLength, places);
    const char* directoryPath = length == 0 ? "/" : path;
    if (triesCases(folder, directory, letters)) {
        if (folder != nullptr && listingPays(*folder, directory, letters)) {
            if (!listFolder(*folder, directoryPath))
                return Lookup::failed;
            // A folder that cannot be listed, or not into the index, has
            // its cases tried, as it would have had without the listing.
            if (folder->listing != Listing::indexed) {
                forgetFacts(*folder);
                folder->tried = neverListed;
            }
        }
        if (folder == nullptr || folder->listing != Listing::indexed) {
            if (folder != nullptr && folder->tried != neverListed)
                folder->tried += (size_t(1) << letters) - 1;
            Lookup found = firstCase(path, length, name, nameLength, places, letters, status, entry);
            if (found == Lookup::missing)
                learn(folder, name, nameLength, Entries::none);
            return found;
        }
    }
    Lookup found = caseBlindEntry(folder, directoryPath, name, nameLength, entry);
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
    factsKeys = 0;
    poolUsed = 0;
}

// What the index knows of a name, into *found: that it has no entry, or
// the one entry it has (into entry, which is then looked at). False when
// it does not know, and the name is looked up.
bool knownEntry(HostPath path, size_t& length, const Folder& folder, const char* name, size_t nameLength,
                struct stat* status, EntryName entry, Lookup* found)
{
    NameSlot& slot = slotFor(nameIndex, folder.facts, name, nameLength);
    *found = Lookup::missing;
    if (slot.folder == 0)
        return folder.listing == Listing::indexed;
    if (slot.entries == Entries::several)
        return false;
    if (slot.entries == Entries::one) {
        memcpy(entry, namePool + slot.at, nameLength);
        entry[nameLength] = 0;
        *found = tryEntry(path, length, entry, nameLength, status);
    }
    return true;
}

bool knownMissing(const Folder& folder, const char* name, size_t nameLength)
{
    NameSlot& slot = slotFor(nameIndex, folder.facts, name, nameLength);
    return slot.folder != 0 && slot.entries == Entries::none;
}

// The slot for the last component of a host path (its entry, into
// *entry and *length) in what the run knows of its folder (into *folder,
// by the folder's status), or its free slot; null when the run knows
// nothing of the folder.
NameSlot* factOfEntry(const struct stat& directory, const char* hostPath, Folder** folder, const char** entry,
                      size_t* length)
{
    const char* separator = strrchr(hostPath, '/');
    *entry = separator == nullptr ? hostPath : separator + 1;
    *length = strlen(*entry);
    *folder = nullptr;
    for (uint32_t i = 0; i < folderCount && *folder == nullptr; ++i) {
        if (folders[i].device == directory.st_dev && folders[i].inode == directory.st_ino)
            *folder = &folders[i];
    }
    if (*folder == nullptr || *length > NAME_MAX)
        return nullptr;
    return &slotFor(nameIndex, (*folder)->facts, *entry, *length);
}

} // namespace

void noteEntryMade(const struct stat& directory, const char* hostPath)
{
    Folder* folder;
    const char* entry;
    size_t length;
    NameSlot* found = factOfEntry(directory, hostPath, &folder, &entry, &length);
    if (found == nullptr)
        return;
    NameSlot& slot = *found;
    if (slot.folder == 0) {
        // A listed folder now holds one more name; one not listed is no
        // better known than before.
        if (folder->listing == Listing::indexed && !fill(nameIndex, slot, folder->facts, entry, length))
            forgetFacts(*folder);
        return;
    }
    const char* kept = namePool + slot.at;
    if (slot.entries == Entries::none) {
        memcpy(namePool + slot.at, entry, length);
        slot.entries = Entries::one;
    } else if (memcmp(entry, kept, length) != 0) {
        slot.entries = Entries::several;
        if (memcmp(entry, kept, length) < 0)
            memcpy(namePool + slot.at, entry, length);
    }
}

void noteEntryErased(const struct stat& directory, const char* hostPath)
{
    Folder* folder;
    const char* entry;
    size_t length;
    NameSlot* found = factOfEntry(directory, hostPath, &folder, &entry, &length);
    if (found == nullptr)
        return;
    NameSlot& slot = *found;
    if (slot.folder == 0 || slot.entries == Entries::none)
        return;
    // Of several, which is first now is not known without a listing.
    if (slot.entries == Entries::several)
        forgetFacts(*folder);
    else if (memcmp(entry, namePool + slot.at, length) == 0)
        slot.entries = Entries::none;
}

void forgetNameFacts()
{
    for (uint32_t i = 0; i < folderCount; ++i)
        forgetFacts(folders[i]);
}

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
                   struct stat* status, bool settled)
{
    // No entry's name is longer.
    if (nameLength > NAME_MAX)
        return Lookup::missing;
    uint32_t folder = folderOf(directory);
    Folder* known = knownFolder(folder);
    if (folder != 0) {
        NameSlot& bound = slotFor(bindings, folder, name, nameLength);
        // An entry gone since is looked up afresh.
        if (bound.folder != 0) {
            Lookup found = tryEntry(path, length, namePool + bound.at, nameLength, status);
            if (found != Lookup::missing)
                return found;
        }
        // A name the run knows to have no entry, or just one, is not
        // looked for again.
        EntryName entry;
        Lookup found;
        if (settled && knownEntry(path, length, *known, name, nameLength, status, entry, &found)) {
            if (found == Lookup::found)
                bind(folder, name, entry, nameLength);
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
        // Found in no case before, its other cases are not tried again.
        if (found == Lookup::missing && !(known != nullptr && knownMissing(*known, name, nameLength)))
            found = firstMatch(path, length, known, directory, name, nameLength, status, matched);
    }
    if (found == Lookup::found)
        bind(folder, name, entry, nameLength);
    return found;
}

} // namespace host
