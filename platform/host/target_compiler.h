// What the host's compiler and memory model give the shared code: one flat
// address space, so memory "beyond the program's segment" is a pointer,
// reached by the flat accessors below (seam/far_memory.h says what each
// does), and the processor's vector instructions where the build has them.
// Found by the name target_compiler.h through the host build's include
// folders.
#ifndef REQSRV_PLATFORM_HOST_TARGET_COMPILER_H
#define REQSRV_PLATFORM_HOST_TARGET_COMPILER_H

#include <stddef.h>
#include <stdint.h>

// Memory beyond the program's own segment: a pointer.
typedef uint8_t* FarSegment;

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
    __builtin_memcpy(&value, segment + offset, sizeof value);
    return value;
}

inline uint32_t farLong(FarSegment segment, uint16_t offset)
{
    uint32_t value;
    __builtin_memcpy(&value, segment + offset, sizeof value);
    return value;
}

inline void setFarByte(FarSegment segment, uint16_t offset, uint8_t value)
{
    segment[offset] = value;
}

inline void setFarWord(FarSegment segment, uint16_t offset, uint16_t value)
{
    __builtin_memcpy(segment + offset, &value, sizeof value);
}

inline void setFarLong(FarSegment segment, uint16_t offset, uint32_t value)
{
    __builtin_memcpy(segment + offset, &value, sizeof value);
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
        __builtin_memcpy(&left, a + length, 8);
        __builtin_memcpy(&right, b + length, 8);
        uint64_t difference = left ^ right;
        if (difference != 0)
            return static_cast<uint16_t>(length + (__builtin_ctzll(difference) >> 3));
        length = static_cast<uint16_t>(length + 8);
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

inline void copyToFar(FarSegment segment, uint16_t offset, const void* bytes, uint16_t count)
{
    __builtin_memcpy(segment + offset, bytes, count);
}

inline void copyFromFar(void* bytes, FarSegment segment, uint16_t offset, uint16_t count)
{
    __builtin_memcpy(bytes, segment + offset, count);
}

inline void moveDownInFar(FarSegment segment, uint16_t to, uint16_t from, uint16_t count)
{
    __builtin_memmove(segment + to, segment + from, count);
}

inline void fillFarWords(FarSegment segment, uint16_t offset, uint16_t value, uint16_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        setFarWord(segment, static_cast<uint16_t>(offset + i * 2), value);
}

// The chain scan of seam/far_memory.h, the candidate's byte read through
// one pointer past the best length.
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

#if defined(__SSE2__)
// The top bit of each of 16 byte lanes (a lane of a comparison is 0 or all
// ones) as a 16-bit mask, bit i from lane i: one SSE2 instruction.
#define BYTE_SIGN_MASK16(lanes) __builtin_ia32_pmovmskb128(lanes)
#endif

#endif
