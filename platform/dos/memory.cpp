// The memory functions the compiler calls for copies and fills of its own,
// and the core's copies and searches of a line (COPY_BYTES, FIND_BYTE).
// The copy, the fill and the search are the 386's string instructions,
// a few cycles a byte where a loop of moves and compares takes tens; they
// count in ECX and step ESI and EDI, with ES the same segment as DS (the
// compiler takes it to be) and the direction flag clear. Built with
// -fno-tree-loop-distribute-patterns, so that the loops are not turned
// back into calls of these very functions.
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

namespace {

uint32_t offsetOf(const void* bytes)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
}

} // namespace

void* memcpy(void* target, const void* source, size_t count)
{
    uint32_t from = offsetOf(source);
    uint32_t to = offsetOf(target);
    uint32_t left = count;
    asm volatile("rep movsb" : "+S"(from), "+D"(to), "+c"(left) : : "memory");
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
    uint32_t to = offsetOf(target);
    uint32_t left = count;
    asm volatile("rep stosb" : "+D"(to), "+c"(left) : "a"(value) : "memory");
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

// The scan stops one byte past the first equal one, with ZF set; a count
// of 0 scans nothing and leaves the flags, so it is answered first.
void* memchr(const void* bytes, int value, size_t count)
{
    if (count == 0)
        return nullptr;
    uint32_t at = offsetOf(bytes);
    uint32_t left = count;
    bool found;
    asm volatile("repne scasb" : "+D"(at), "+c"(left), "=@ccz"(found) : "a"(value) : "memory");
    return found ? reinterpret_cast<void*>(static_cast<uintptr_t>(at - 1)) : nullptr;
}
