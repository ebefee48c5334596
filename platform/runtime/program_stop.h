// The two ends of a run: the normal end, and the stop with the run-time
// error report after a failed file operation or a fault.
#ifndef REQSRV_PLATFORM_PROGRAM_STOP_H
#define REQSRV_PLATFORM_PROGRAM_STOP_H

#include "seam/dos.h"

// The code of the first failed file operation since the last check, or 0.
// The text files set it; the check reads it.
extern uint16_t ioResult;

// Records a failure found by the caller, as a failed operation would.
void raiseIoFailure(uint16_t code);

// The check itself: returns when ioResult is 0; otherwise stops the program
// with its code, reporting its own return address as the place.
void checkIoResult();

// The check as the service calls it, after every file operation, always
// inlined so that each call site calls the check itself. The empty
// statement behind the call keeps it a call of its own: as the last thing a
// function does, it would otherwise become a jump, and the place reported
// would be the caller's.
ALWAYS_INLINE void stopOnIoFailure()
{
    checkIoResult();
    KEEP_AS_CALL();
}

[[noreturn]] void stopProgram(uint16_t code, const void* place);
[[noreturn]] void endProgram(uint16_t code);

// The NUL-terminated text to standard output, as a stop's last words are
// written.
void writeCharacters(const char* text);

#endif
