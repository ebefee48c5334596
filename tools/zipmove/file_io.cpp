/*
 * Turns DOS calls, which can succeed with fewer bytes than asked for, into results that are either
 * whole or false. The copying and measuring loops, like the end-of-file probe, share one static
 * buffer, so its contents last only until the next of these calls. Both loops call keepTurn before
 * each step of at most 4096 bytes.
 */
#include "file_io.h"
#include "runtime/turn.h"

#include "crc32.h"

namespace {

// Static working storage: a buffer twice the size of the DOS stack.
const uint16_t copyBufferSize = 4096;
uint8_t copyBuffer[copyBufferSize];

const uint32_t seekLimit = 0x7FFFFFFFUL;

} // namespace

bool readWhole(DosHandle handle, void* bytes, uint16_t size)
{
    uint16_t count = 0;
    if (dosRead(handle, bytes, size, &count) != 0)
        return false;
    return count == size;
}

bool writeWhole(DosHandle handle, const void* bytes, uint16_t size)
{
    uint16_t count = 0;
    if (dosWrite(handle, bytes, size, &count) != 0)
        return false;
    return count == size;
}

bool seekTo(DosHandle handle, uint32_t place)
{
    if (place > seekLimit)
        return false;
    uint32_t reached = 0;
    if (dosSeek(handle, static_cast<int32_t>(place), seekFromStart, &reached) != 0)
        return false;
    return reached == place;
}

bool lengthOf(DosHandle handle, uint32_t* length)
{
    return dosSeek(handle, 0, seekFromEnd, length) == 0;
}

// The probe consumes what it finds: on false without an error the file pointer has moved on by one
// byte.
bool atEnd(DosHandle handle)
{
    uint16_t count = 0;
    if (dosRead(handle, copyBuffer, 1, &count) != 0)
        return false;
    return count == 0;
}

CopyOutcome copyBytes(DosHandle from, DosHandle to, uint32_t count, uint32_t* crc)
{
    while (count > 0) {
        uint16_t step = count < copyBufferSize ? static_cast<uint16_t>(count) : copyBufferSize;
        keepTurn();
        if (!readWhole(from, copyBuffer, step))
            return copyReadFailed;
        if (!writeWhole(to, copyBuffer, step))
            return copyWriteFailed;
        // Carried on only after the write, so on a failure the CRC covers just the steps wholly
        // copied before it.
        if (crc != nullptr)
            *crc = crc32Update(*crc, copyBuffer, step);
        count -= step;
    }
    return copyDone;
}

MeasureOutcome measureRest(DosHandle handle, uint32_t* size, uint32_t* crc)
{
    *size = 0;
    *crc = 0;
    for (;;) {
        uint16_t count = 0;
        keepTurn();
        if (dosRead(handle, copyBuffer, copyBufferSize, &count) != 0)
            return measureReadFailed;
        if (count == 0)
            return measureDone;
        // Compared before adding, as the sum would wrap: at a size of 0xFFFFF000 there is room for
        // 4095 more bytes, so a full step of 4096 is refused.
        if (count > 0xFFFFFFFFUL - *size)
            return measureTooLarge;
        *size += count;
        *crc = crc32Update(*crc, copyBuffer, count);
    }
}
