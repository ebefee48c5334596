// A word of memory outside the program's own segment, read through FS
// (the compiler takes ES to be DS).
#ifndef REQSRV_TESTS_DOS_FAR_WORD_H
#define REQSRV_TESTS_DOS_FAR_WORD_H

#include <stdint.h>

inline uint16_t farWord(uint16_t segment, uint16_t offset)
{
    uint16_t value = 0;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

#endif
