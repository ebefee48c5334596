// Memory beyond the program's own segment, for tables too large for it.
// On DOS a block comes from 48h (dosAllocateFar) and each array in it is
// reached through a segment of its own, loaded into FS for every access,
// with a 16-bit offset; the host gives the same blocks from static storage.
// The accessors are inline so that the compressor's inner loops call
// nothing. An array never passes the 64 KiB its segment reaches.
#ifndef REQSRV_PLATFORM_FAR_MEMORY_H
#define REQSRV_PLATFORM_FAR_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"

#ifdef REQSRV_FAR_SEGMENTS

inline FarSegment farSegmentAt(FarSegment block, uint16_t paragraphs)
{
    return static_cast<FarSegment>(block + paragraphs);
}

inline uint8_t farByte(FarSegment segment, uint16_t offset)
{
    uint8_t value;
    uint32_t place = offset;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "r"(place));
    return value;
}

inline uint16_t farWord(FarSegment segment, uint16_t offset)
{
    uint16_t value;
    uint32_t place = offset;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(place));
    return value;
}

inline uint32_t farLong(FarSegment segment, uint16_t offset)
{
    uint32_t value;
    uint32_t place = offset;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(place));
    return value;
}

inline void setFarByte(FarSegment segment, uint16_t offset, uint8_t value)
{
    uint32_t place = offset;
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(segment), "r"(place), "q"(value));
}

inline void setFarWord(FarSegment segment, uint16_t offset, uint16_t value)
{
    uint32_t place = offset;
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(segment), "r"(place), "r"(value));
}

inline void setFarLong(FarSegment segment, uint16_t offset, uint32_t value)
{
    uint32_t place = offset;
    asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%1)" : : "r"(segment), "r"(place), "r"(value));
}

// How many of the limit bytes from older on equal those from newer. Both
// runs lie in the one segment, so DS and ES are pointed at it for a
// string compare and put back.
inline uint16_t farMatchLength(FarSegment segment, uint16_t older, uint16_t newer, uint16_t limit)
{
    if (limit == 0)
        return 0;
    uint32_t from = older;
    uint32_t to = newer;
    uint32_t left = limit;
    bool equal;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w4, %%ds\n\tmovw %w4, %%es\n\t"
                 "repe cmpsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(left), "=@ccz"(equal)
                 : "r"(segment)
                 : "memory");
    uint16_t compared = static_cast<uint16_t>(from - older);
    return equal ? compared : static_cast<uint16_t>(compared - 1);
}

// Copies between the program's segment and a far array.
inline void copyToFar(FarSegment segment, uint16_t offset, const void* bytes, uint16_t count)
{
    uint32_t from = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
    uint32_t to = offset;
    uint32_t left = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+S"(from), "+D"(to), "+c"(left)
                 : "r"(segment)
                 : "memory");
}

inline void copyFromFar(void* bytes, FarSegment segment, uint16_t offset, uint16_t count)
{
    uint32_t from = offset;
    uint32_t to = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
    uint32_t left = count;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(left)
                 : "r"(segment)
                 : "memory");
}

// Moves count bytes down within one far array (to below from).
inline void moveDownInFar(FarSegment segment, uint16_t to, uint16_t from, uint16_t count)
{
    uint32_t source = from;
    uint32_t target = to;
    uint32_t left = count;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\t"
                 "rep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+S"(source), "+D"(target), "+c"(left)
                 : "r"(segment)
                 : "memory");
}

#else

inline FarSegment farSegmentAt(FarSegment block, uint16_t paragraphs)
{
    return block + static_cast<size_t>(paragraphs) * 16;
}

inline uint8_t farByte(FarSegment segment, uint16_t offset)
{
    return segment[offset];
}

inline uint16_t farWord(FarSegment segment, uint16_t offset)
{
    uint16_t value;
    COPY_BYTES(&value, segment + offset, sizeof value);
    return value;
}

inline uint32_t farLong(FarSegment segment, uint16_t offset)
{
    uint32_t value;
    COPY_BYTES(&value, segment + offset, sizeof value);
    return value;
}

inline void setFarByte(FarSegment segment, uint16_t offset, uint8_t value)
{
    segment[offset] = value;
}

inline void setFarWord(FarSegment segment, uint16_t offset, uint16_t value)
{
    COPY_BYTES(segment + offset, &value, sizeof value);
}

inline void setFarLong(FarSegment segment, uint16_t offset, uint32_t value)
{
    COPY_BYTES(segment + offset, &value, sizeof value);
}

// Compares eight bytes at a time; the first differing bit of their
// difference, counted from the low end, names the first differing byte.
inline uint16_t farMatchLength(FarSegment segment, uint16_t older, uint16_t newer, uint16_t limit)
{
    const uint8_t* a = segment + older;
    const uint8_t* b = segment + newer;
    uint16_t length = 0;
    while (limit - length >= 8) {
        uint64_t left;
        uint64_t right;
        COPY_BYTES(&left, a + length, 8);
        COPY_BYTES(&right, b + length, 8);
        uint64_t difference = left ^ right;
        if (difference != 0)
            return static_cast<uint16_t>(length + (trailingZeroBits(difference) >> 3));
        length = static_cast<uint16_t>(length + 8);
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

inline void copyToFar(FarSegment segment, uint16_t offset, const void* bytes, uint16_t count)
{
    COPY_BYTES(segment + offset, bytes, count);
}

inline void copyFromFar(void* bytes, FarSegment segment, uint16_t offset, uint16_t count)
{
    COPY_BYTES(bytes, segment + offset, count);
}

inline void moveDownInFar(FarSegment segment, uint16_t to, uint16_t from, uint16_t count)
{
    MOVE_BYTES(segment + to, segment + from, count);
}

#endif

#endif
