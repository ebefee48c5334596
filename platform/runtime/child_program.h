// Running another program as a child and waiting for its end.
#ifndef REQSRV_PLATFORM_CHILD_PROGRAM_H
#define REQSRV_PLATFORM_CHILD_PROGRAM_H

#include "text/bounded_text.h"

// How a child that ran ended: one of the kinds of dos.h, and its code.
struct ChildEnd {
    uint8_t kind;
    uint8_t code;
};

// 0 when the child ran, else the DOS error code of the failed start; *end
// receives how it ended (a normal end with code 0 after a failed start). The
// path and the tail are cut to what the target passes (79 and 126 on DOS).
uint16_t runProgram(TextSpan program, TextSpan tail, ChildEnd* end);

#endif
