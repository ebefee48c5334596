// A break signal that a program on the host takes up at its next file call
// instead of at once: the calls that open, create, read, write or seek fail
// from then on, so that the program undoes what it began through its own
// failure handling, while closing, erasing and renaming go on. The program
// then ends by the signal, showing nothing more.
#ifndef REQSRV_PLATFORM_HOST_HOST_DEFERRED_BREAK_H
#define REQSRV_PLATFORM_HOST_HOST_DEFERRED_BREAK_H

#include "seam/dos_codes.h"

#include <stdint.h>

namespace host {

// Signals ignored at start stay ignored.
void deferBreaks();
bool breakDeferred();
// Ends the process by the deferred signal; returns when there is none.
void endByDeferredBreak();

// The code of a file call refused after a break.
const uint16_t dosRefusedAfterBreak = codeGeneralFailure;

}

#endif
