// What a target folder gives beside the DOS functions: facts about the
// target that the core asks for, and that are no DOS function of their own.
#ifndef REQSRV_PLATFORM_TARGET_H
#define REQSRV_PLATFORM_TARGET_H

#include "dos.h"

// The vector of the program's own handler for 00h, 23h, 24h or 3Fh.
InterruptVector dosOwnHandler(uint8_t number);

// Where a place in the code stands, as segment and offset relative to the
// start of the program's image: the same on every run of one build.
void dosCodeLocation(const void* place, uint16_t* segment, uint16_t* offset);

#endif
