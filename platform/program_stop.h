// The two ends of a run: the normal end, and the stop with the run-time
// error report after a failed file operation or a fault.
#ifndef REQSRV_PLATFORM_PROGRAM_STOP_H
#define REQSRV_PLATFORM_PROGRAM_STOP_H

#include "dos.h"

// Returns when ioResult is 0; otherwise stops the program with its code,
// reporting the place just behind the call.
void stopOnIoFailure();

[[noreturn]] void stopProgram(uint16_t code, const void* place);
[[noreturn]] void endProgram(uint16_t code);

#endif
