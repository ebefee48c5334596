// What the DOS target's compiler and memory model give the shared code:
// g++ -m16 code in one 64 KiB segment, memory beyond it reached through a
// segment loaded into FS for each access (the compiler takes ES to be DS),
// and the calling convention of the start-up assembly. Found by the name
// target_compiler.h through the DOS build's include folders.
#ifndef REQSRV_PLATFORM_DOS_TARGET_COMPILER_H
#define REQSRV_PLATFORM_DOS_TARGET_COMPILER_H

#include <stddef.h>
#include <stdint.h>

// What the DOS start-up assembly calls, and is called by, from C++:
// arguments in 4-byte stack slots, popped by the caller, whatever -mregparm
// and -mrtd make of the other functions.
#define DOS_ASSEMBLY_LINKAGE __attribute__((regparm(0), cdecl))

// The code is the 386's in real mode: 16-bit segments, and eight general
// registers of 32 bits.
#define TARGET_REAL_MODE

// Memory beyond the program's own segment: a segment, reached by the
// accessors below (seam/far_memory.h says what each does).
typedef uint16_t FarSegment;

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

// Sets count words from offset on to value, one string store for all.
inline void fillFarWords(FarSegment segment, uint16_t offset, uint16_t value, uint16_t count)
{
    uint32_t target = offset;
    uint32_t left = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosw\n\tpopw %%es"
                 : "+D"(target), "+c"(left)
                 : "a"(value), "r"(segment)
                 : "memory");
}

// The seam's chain scan with the window in FS and the chain in GS for the
// whole walk: 13 instructions a step rather than the 19 of one access at
// a time. The place's byte is at FS:[BX+SI] with BX = best, SI = the
// place; its link at GS:[2 * place], as 2 * place wraps within 64 KiB as
// the chain's index does. A step is taken while lowest <= next < place,
// one unsigned compare of next - lowest with place - lowest.
inline uint16_t farChainScan(FarSegment window, FarSegment chain, uint16_t candidate, uint16_t lowest, uint16_t best,
                             uint8_t wanted, uint16_t* left)
{
    uint32_t place = candidate;
    uint32_t offset = best;
    uint32_t steps = *left;
    uint32_t range = static_cast<uint32_t>(candidate - lowest);
    uint32_t link;
    asm volatile("movw %w[window], %%fs\n\t"
                 "movw %w[chain], %%gs\n"
                 "1:\n\t"
                 "cmpb %%fs:(%%bx,%%si), %b[wanted]\n\t"
                 "je 2f\n\t"
                 "decw %w[steps]\n\t"
                 "jz 3f\n\t"
                 "movw %%si, %%di\n\t"
                 "addw %%di, %%di\n\t"
                 "movw %%gs:(%%di), %%si\n\t"
                 "movw %%si, %%di\n\t"
                 "subw %w[lowest], %%di\n\t"
                 "cmpw %w[range], %%di\n\t"
                 "jae 3f\n\t"
                 "movw %%di, %w[range]\n\t"
                 "jmp 1b\n"
                 "3:\n\t"
                 "xorw %%si, %%si\n"
                 "2:"
                 : "+S"(place), [steps] "+c"(steps), [range] "+r"(range), "=&D"(link)
                 : "b"(offset), [wanted] "q"(wanted), [lowest] "rm"(lowest), [window] "rm"(window), [chain] "rm"(chain)
                 : "memory", "cc");
    *left = static_cast<uint16_t>(steps);
    return static_cast<uint16_t>(place);
}

#endif
