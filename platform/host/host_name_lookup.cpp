#include "host_name_lookup.h"
#include "letter_case.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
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

} // namespace

void setUpNameLookup()
{
    keepReserveHandle();
}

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

} // namespace host
