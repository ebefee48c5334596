// The memory functions the compiler calls for copies and fills of its own.
// Built with -fno-tree-loop-distribute-patterns, so that the loops are not
// turned back into calls of these very functions.
#include <stddef.h>
#include <stdint.h>

extern "C" {
// C linkage keeps these names unmangled, as the calls that the compiler makes by itself expect
// them.
void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);
int memcmp(const void* left, const void* right, size_t count);
void* memchr(const void* bytes, int value, size_t count);
}

// Copies upwards from the first byte; memmove depends on that order, so it must stay.
void* memcpy(void* target, const void* source, size_t count)
{
    uint8_t* to = static_cast<uint8_t*>(target);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    while (count-- != 0)
        *to++ = *from++;
    return target;
}

void* memmove(void* target, const void* source, size_t count)
{
    uint8_t* to = static_cast<uint8_t*>(target);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    // With the target below the source, an upward copy reads each byte before it is overwritten,
    // even when the two overlap.
    if (to <= from)
        return memcpy(target, source, count);
    // With the target above the source the copy must run from the last byte down. The test leaves
    // count as the index: a count of 3 moves bytes 2, 1, 0, and a count of 0 moves none.
    while (count-- != 0)
        to[count] = from[count];
    return target;
}

void* memset(void* target, int value, size_t count)
{
    uint8_t* to = static_cast<uint8_t*>(target);
    while (count-- != 0)
        *to++ = static_cast<uint8_t>(value);
    return target;
}

// Bytes compare as unsigned, so 0x80 ranks above 0x7F; a count of 0 gives equal.
int memcmp(const void* left, const void* right, size_t count)
{
    const uint8_t* a = static_cast<const uint8_t*>(left);
    const uint8_t* b = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* bytes, int value, size_t count)
{
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    for (; count != 0; --count, ++at) {
        // Just the low byte of value counts: 0x141 finds 0x41.
        if (*at == static_cast<uint8_t>(value))
            return const_cast<uint8_t*>(at);
    }
    return nullptr;
}
