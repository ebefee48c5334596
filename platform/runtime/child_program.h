// Running another program as a child and waiting for its end.
#ifndef REQSRV_PLATFORM_CHILD_PROGRAM_H
#define REQSRV_PLATFORM_CHILD_PROGRAM_H

#include "text/bounded_text.h"

// 0 when the child ran, else the DOS error code of the failed start. The
// path and the tail are cut to what the target passes (79 and 126 on DOS).
uint16_t runProgram(TextSpan program, TextSpan tail);

#endif
