#include "host_buffers.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace host {

namespace {

const size_t blockSize = 64 * 1024;
// A read at least this large gains nothing from the block: it goes to the
// file at once.
const size_t directReadSize = 16 * 1024;
const int slotCount = 8;

struct Slot {
    int descriptor = -1;
    size_t start = 0;
    size_t end = 0;
    // Where in the file the block's first byte stands.
    off_t place = 0;
    char bytes[blockSize];
};

Slot slots[slotCount];

Slot* slotOf(int descriptor, bool make)
{
    for (Slot& slot : slots) {
        if (slot.descriptor == descriptor)
            return &slot;
    }
    if (!make)
        return nullptr;
    for (Slot& slot : slots) {
        if (slot.descriptor < 0) {
            slot.descriptor = descriptor;
            slot.start = slot.end = 0;
            return &slot;
        }
    }
    return nullptr;
}

// Back to no buffered bytes: the read-ahead is given back to the file.
// False, with errno set, when the file's position cannot be moved back;
// the read-ahead is then kept, so that the next read still gets it.
bool settle(Slot& slot)
{
    off_t ahead = static_cast<off_t>(slot.end - slot.start);
    if (ahead != 0 && lseek(slot.descriptor, -ahead, SEEK_CUR) < 0)
        return false;
    slot.start = slot.end = 0;
    return true;
}

} // namespace

// A read that runs over the block's end goes on into the next one: as on
// DOS, fewer bytes than asked for come only at the end of the data.
ssize_t bufferedRead(int descriptor, void* bytes, size_t size)
{
    Slot* slot = slotOf(descriptor, true);
    if (slot == nullptr || (slot->start == slot->end && size >= directReadSize))
        return read(descriptor, bytes, size);
    size_t done = 0;
    while (done < size) {
        if (slot->start == slot->end) {
            off_t place = lseek(descriptor, 0, SEEK_CUR);
            ssize_t got = read(descriptor, slot->bytes, blockSize);
            if (got <= 0)
                return done > 0 ? static_cast<ssize_t>(done) : got;
            // A file that cannot tell its place (a pipe) is never sought in.
            slot->place = place;
            slot->start = 0;
            slot->end = static_cast<size_t>(got);
        }
        size_t count = slot->end - slot->start < size - done ? slot->end - slot->start : size - done;
        memcpy(static_cast<char*>(bytes) + done, slot->bytes + slot->start, count);
        slot->start += count;
        done += count;
    }
    return static_cast<ssize_t>(done);
}

// All of the bytes, or as many as the file system took before it was full;
// -1 when it took none or failed otherwise.
ssize_t bufferedWrite(int descriptor, const void* bytes, size_t size)
{
    Slot* slot = slotOf(descriptor, false);
    if (slot != nullptr && !settle(*slot))
        return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t put = write(descriptor, static_cast<const char*>(bytes) + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (done == 0 || (errno != ENOSPC && errno != EDQUOT)))
            return -1;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

// A place within the block read ahead is reached without the file: the
// packer's reads go back and forth within a few bytes of its records.
off_t bufferedSeek(int descriptor, off_t offset, int whence)
{
    Slot* slot = slotOf(descriptor, false);
    if (slot != nullptr && slot->start != slot->end && slot->place >= 0 && whence != SEEK_END) {
        off_t target = whence == SEEK_SET ? offset : slot->place + static_cast<off_t>(slot->start) + offset;
        if (target >= slot->place && target < slot->place + static_cast<off_t>(slot->end)) {
            slot->start = static_cast<size_t>(target - slot->place);
            return target;
        }
    }
    if (slot != nullptr && !settle(*slot))
        return -1;
    return lseek(descriptor, offset, whence);
}

int releaseHandle(int descriptor)
{
    Slot* slot = slotOf(descriptor, false);
    if (slot == nullptr)
        return 0;
    bool settled = settle(*slot);
    slot->descriptor = -1;
    return settled ? 0 : -1;
}

void flushAllHandles()
{
    for (Slot& slot : slots) {
        // A handle whose position cannot be moved back keeps its read-ahead:
        // the program itself still reads on where it left off, and a child
        // never gets the program's files (they are opened close-on-exec).
        if (slot.descriptor >= 0)
            (void)settle(slot);
    }
}

}
