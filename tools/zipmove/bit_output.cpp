/*
 * Collects bits of varying width into bytes, gathers the bytes in a buffer and writes that to the
 * file whenever it is full. A single static state serves one stream at a time, so startBitOutput
 * must come before anything else and finishBitOutput last. Errors are not returned by the calls
 * that put data; they stay in two flags, which the caller asks for.
 */
#include "bit_output.h"

#include "seam/compiler.h"
#include "file_io.h"

namespace {

// One DOS write per KiB of compressed data.
const uint16_t bufferSize = 1024;

struct BitOutput {
    DosHandle handle;
    uint32_t limit;
    uint32_t written;
    uint32_t pending;
    uint8_t pendingCount;
    uint16_t used;
    bool overLimit;
    bool failed;
};

BitOutput output;
uint8_t buffer[bufferSize];

void writeBuffer()
{
    // After either flag is set nothing more reaches the file, yet callers may go on putting data.
    if (output.used == 0 || output.overLimit || output.failed)
        return;
    // Subtracting keeps the test free of overflow, since written never passes limit. With limit
    // 1500, 1024 bytes go out first; 600 more exceed the remaining 476 and set the flag, while the
    // first 1024 stay in the file.
    if (output.used > output.limit - output.written) {
        output.overLimit = true;
        return;
    }
    if (!writeWhole(output.handle, buffer, output.used))
        output.failed = true;
    output.written += output.used;
    output.used = 0;
}

void putByte(uint8_t byte)
{
    if (output.used == bufferSize)
        writeBuffer();
    // Still full after writeBuffer means the output has stopped; the byte is dropped rather than
    // put past the buffer's end.
    if (output.used < bufferSize)
        buffer[output.used++] = byte;
}

} // namespace

void startBitOutput(DosHandle handle, uint32_t limit)
{
    output.handle = handle;
    output.limit = limit;
    output.written = 0;
    output.pending = 0;
    output.pendingCount = 0;
    output.used = 0;
    output.overLimit = false;
    output.failed = false;
}

void putBits(uint16_t value, uint8_t count)
{
    // At most 7 bits wait here between calls, so 16 new ones make 23 and fit the 32.
    output.pending |= static_cast<uint32_t>(value) << output.pendingCount;
    output.pendingCount = static_cast<uint8_t>(output.pendingCount + count);
    while (output.pendingCount >= 8) {
        putByte(static_cast<uint8_t>(output.pending));
        output.pending >>= 8;
        output.pendingCount = static_cast<uint8_t>(output.pendingCount - 8);
    }
}

// As much at a time as the buffer has room for.
void putAlignedBytes(const uint8_t* bytes, uint16_t count)
{
    while (count > 0) {
        if (output.used == bufferSize)
            writeBuffer();
        if (output.used == bufferSize)
            return;
        uint16_t room = static_cast<uint16_t>(bufferSize - output.used);
        uint16_t step = count < room ? count : room;
        COPY_BYTES(buffer + output.used, bytes, step);
        output.used = static_cast<uint16_t>(output.used + step);
        bytes += step;
        count = static_cast<uint16_t>(count - step);
    }
}

void alignToByte()
{
    if (output.pendingCount > 0)
        putBits(0, static_cast<uint8_t>(8 - output.pendingCount));
}

void finishBitOutput()
{
    alignToByte();
    writeBuffer();
}

uint8_t bitPhase()
{
    return output.pendingCount;
}

uint32_t bytesPut()
{
    return output.written + output.used;
}

bool outputOverLimit()
{
    return output.overLimit;
}

bool outputWriteFailed()
{
    return output.failed;
}
