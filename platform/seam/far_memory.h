// Memory beyond the program's own segment, for tables too large for it.
// On DOS a block comes from 48h (dosAllocateFar) and each array in it is
// reached through a segment of its own, loaded into FS for every access,
// with a 16-bit offset; the host gives the same blocks from static storage.
// An array never passes the 64 KiB its segment reaches.
//
// The target's compiler header gives FarSegment. A target whose far memory
// is a pointer into one flat address space takes the accessors here; one
// whose memory is segmented gives its own (and TARGET_FAR_ACCESSORS). All
// are inline, so that the compressor's inner loops call nothing:
//   farSegmentAt(block, paragraphs)        the array that many paragraphs in
//   farByte, farWord, farLong              a value read at an offset
//   setFarByte, setFarWord, setFarLong     a value written at an offset
//   farMatchLength(segment, older, newer, limit)
//                                          how many of limit bytes agree
//   copyToFar, copyFromFar                 between the program's memory and
//                                          a far array
//   moveDownInFar(segment, to, from, count) within one array, to below from
//   fillFarWords(segment, offset, value, count)
//                                          count words from offset set to value
//   farChainScan(window, chain, candidate, lowest, best, wanted, left)
//                                          the first place along a hash chain
//                                          (below)
#ifndef REQSRV_PLATFORM_FAR_MEMORY_H
#define REQSRV_PLATFORM_FAR_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"
#include "build_target.h"

#ifndef TARGET_FAR_ACCESSORS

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

inline void fillFarWords(FarSegment segment, uint16_t offset, uint16_t value, uint16_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        setFarWord(segment, static_cast<uint16_t>(offset + i * 2), value);
}

// From candidate on along the chain (a word per window place modulo
// 32 KiB, each the place before with its hash), the first place whose
// byte best on is wanted; each step down the chain takes one of *left.
// 0 when the chain leaves [lowest, candidate), or *left runs out, first.
inline uint16_t farChainScan(FarSegment window, FarSegment chain, uint16_t candidate, uint16_t lowest, uint16_t best,
                             uint8_t wanted, uint16_t* left)
{
    const uint8_t* bytes = window + best;
    for (;;) {
        if (bytes[candidate] == wanted)
            return candidate;
        if (--*left == 0)
            return 0;
        uint16_t next = farWord(chain, static_cast<uint16_t>(candidate * 2));
        if (next >= candidate || next < lowest)
            return 0;
        candidate = next;
    }
}

#endif

#endif
