// The vectors that the program saves at start, taken from its own one list
// so that no second copy can drift from it, and the line the vector test
// programs show each one as: "NN SSSS:OOOO" and CR LF.
#ifndef REQSRV_TESTS_DOS_VECTOR_TABLE_H
#define REQSRV_TESTS_DOS_VECTOR_TABLE_H

#include "runtime/interrupt_vectors.h"
#include "seam/dos.h"

const uint16_t vectorLineLength = 14;

inline void putHex(char* at, uint32_t value, uint8_t digits)
{
    const char hex[] = "0123456789ABCDEF";
    for (uint8_t i = 0; i < digits; ++i)
        at[i] = hex[(value >> (4 * (digits - 1 - i))) & 0x0F];
}

// The vector in force for the number, as its line.
inline void vectorLine(uint8_t number, char* line)
{
    InterruptVector vector = dosGetVector(number);
    putHex(line, number, 2);
    line[2] = ' ';
    putHex(line + 3, vector >> 16, 4);
    line[7] = ':';
    putHex(line + 8, vector & 0xFFFF, 4);
    line[12] = '\r';
    line[13] = '\n';
}

#endif
