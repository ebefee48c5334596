// The copy of whole lines from a text file's reading buffer to another
// text file: the report's hot path, where most of a message's bytes go.
#include "line_copy.h"

#if defined(__SSE2__)
// Bit i set for each CR among the 64 bytes, compared 16 at a time.
static uint64_t carriageReturnsIn64(const char* bytes)
{
    typedef char Bytes16 __attribute__((vector_size(16)));
    const Bytes16 returns = {carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn,
                             carriageReturn, carriageReturn, carriageReturn, carriageReturn};
    uint64_t found = 0;
    for (int part = 0; part < 4; ++part) {
        Bytes16 block;
        COPY_BYTES(&block, bytes + 16 * part, sizeof block);
        uint64_t bits = static_cast<uint16_t>(BYTE_SIGN_MASK16(block == returns));
        found |= bits << (16 * part);
    }
    return found;
}
#endif

// A copy of whole lines under way, the state that both searches for the
// lines' CRs share.
struct LineCopy {
    // The reading buffer, and where its first 0x1A stands.
    const char* bytes;
    uint16_t stop;
    // Where the next line begins, and where the kept lines since the last
    // one left out begin: they go to the target together.
    uint16_t place;
    uint16_t runStart;
    TextSpan leftOut;
    TextFile* to;
};

// Takes the line from copy.place up to the CR at end, found within the
// capacity, when an LF follows the CR. False, taking nothing, for another.
ALWAYS_INLINE static bool takeWholeLine(LineCopy& copy, uint16_t end)
{
    uint16_t length = static_cast<uint16_t>(end - copy.place);
    uint16_t feed = static_cast<uint16_t>(end + 1);
    if (feed >= copy.stop || copy.bytes[feed] != lineFeed)
        return false;
    if (leavesOut(TextSpan{copy.bytes + copy.place, length}, copy.leftOut)) {
        writeText(*copy.to, TextSpan{copy.bytes + copy.runStart, static_cast<uint16_t>(copy.place - copy.runStart)});
        copy.runStart = static_cast<uint16_t>(feed + 1);
    }
    copy.place = static_cast<uint16_t>(feed + 1);
    return true;
}

// The copy of both entry points: with vectors, the chunks' search first
// where the processor has one, then a search for each line's CR.
static void copyLines(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity, bool vectors)
{
    if (ioResult != 0 || from.state != fileReading || to.state != fileWriting)
        return;
    LineCopy copy = {from.buffer, from.dataStop, from.position, from.position, leftOut, &to};
    bool usual = true;
#if defined(__SSE2__)
    // Where the processor has 16-byte vectors, the CRs of 64 bytes at a time
    // come from one bit mask: the loop then branches on a line's length once
    // every 64 bytes, not once every line. A line begins at most one byte
    // into a chunk, behind a CR LF that ends at the chunk's first byte.
    for (uint16_t chunk = copy.place; vectors && usual && copy.stop - chunk >= 64;
         chunk = static_cast<uint16_t>(chunk + 64)) {
        int skip = copy.place > chunk ? copy.place - chunk : 0;
        uint64_t returns = carriageReturnsIn64(copy.bytes + chunk) & (~static_cast<uint64_t>(0) << skip);
        for (; usual && returns != 0; returns &= returns - 1) {
            uint16_t end = static_cast<uint16_t>(chunk + trailingZeroBits(returns));
            usual = end - copy.place <= capacity && takeWholeLine(copy, end);
        }
    }
#else
    (void)vectors;
#endif
    // The rest, or all of the buffer elsewhere.
    while (usual && copy.place < copy.stop) {
        const char* returnByte = returnAhead(from, copy.place, static_cast<uint16_t>(capacity + 1));
        if (returnByte == nullptr || !takeWholeLine(copy, static_cast<uint16_t>(returnByte - copy.bytes)))
            break;
    }
    writeText(to, TextSpan{copy.bytes + copy.runStart, static_cast<uint16_t>(copy.place - copy.runStart)});
    from.position = copy.place;
}

void copyWholeLines(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity)
{
    copyLines(from, to, leftOut, capacity, true);
}

void copyWholeLinesOneByOne(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity)
{
    copyLines(from, to, leftOut, capacity, false);
}
