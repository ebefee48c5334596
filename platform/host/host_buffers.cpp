#include "host_buffers.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace host {

namespace {

const size_t blockSize = 64 * 1024;
const int slotCount = 8;

enum class Mode { idle, reading, writing };

struct Slot {
    int descriptor = -1;
    Mode mode = Mode::idle;
    size_t start = 0;
    size_t end = 0;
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
            slot.mode = Mode::idle;
            slot.start = slot.end = 0;
            return &slot;
        }
    }
    return nullptr;
}

bool writeAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t put = write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Back to no buffered bytes: written ones passed on, read-ahead given back.
bool settle(Slot& slot)
{
    bool passed = true;
    if (slot.mode == Mode::writing)
        passed = writeAll(slot.descriptor, slot.bytes + slot.start, slot.end - slot.start);
    else if (slot.mode == Mode::reading && slot.end > slot.start)
        lseek(slot.descriptor, -static_cast<off_t>(slot.end - slot.start), SEEK_CUR);
    slot.mode = Mode::idle;
    slot.start = slot.end = 0;
    return passed;
}

} // namespace

ssize_t bufferedRead(int descriptor, void* bytes, size_t size)
{
    Slot* slot = slotOf(descriptor, true);
    if (slot == nullptr)
        return read(descriptor, bytes, size);
    if (slot->mode == Mode::writing && !settle(*slot))
        return -1;
    if (slot->start == slot->end) {
        ssize_t got = read(descriptor, slot->bytes, blockSize);
        if (got <= 0)
            return got;
        slot->mode = Mode::reading;
        slot->start = 0;
        slot->end = static_cast<size_t>(got);
    }
    size_t count = slot->end - slot->start < size ? slot->end - slot->start : size;
    memcpy(bytes, slot->bytes + slot->start, count);
    slot->start += count;
    return static_cast<ssize_t>(count);
}

ssize_t bufferedWrite(int descriptor, const void* bytes, size_t size)
{
    Slot* slot = slotOf(descriptor, true);
    if (slot == nullptr)
        return write(descriptor, bytes, size);
    if (slot->mode == Mode::reading)
        settle(*slot);
    if (slot->end + size > blockSize && !settle(*slot))
        return -1;
    if (size >= blockSize)
        return writeAll(descriptor, static_cast<const char*>(bytes), size) ? static_cast<ssize_t>(size) : -1;
    memcpy(slot->bytes + slot->end, bytes, size);
    slot->end += size;
    slot->mode = Mode::writing;
    return static_cast<ssize_t>(size);
}

off_t bufferedSeek(int descriptor, off_t offset, int whence)
{
    Slot* slot = slotOf(descriptor, false);
    if (slot != nullptr && !settle(*slot))
        return -1;
    return lseek(descriptor, offset, whence);
}

int releaseHandle(int descriptor)
{
    Slot* slot = slotOf(descriptor, false);
    if (slot == nullptr)
        return 0;
    bool passed = settle(*slot);
    slot->descriptor = -1;
    return passed ? 0 : -1;
}

void flushAllHandles()
{
    for (Slot& slot : slots) {
        if (slot.descriptor >= 0)
            settle(slot);
    }
}

}
