// The interrupt vectors found at start, and the program's own handlers.
#ifndef REQSRV_PLATFORM_INTERRUPT_VECTORS_H
#define REQSRV_PLATFORM_INTERRUPT_VECTORS_H

#include "seam/dos.h"

// The vectors recorded at start and set back at every end.
enum : uint8_t { savedVectorCount = 18 };
extern const uint8_t savedVectorNumbers[savedVectorCount];

// Records the vectors in force and puts the program's handlers on 00h, 23h,
// 24h and 3Fh.
void installHandlers();
// The packer's own: records the vectors in force, puts the handler that
// defers a break on 23h and the program's own critical-error handler, which
// fails the call under way asking nobody, on 24h.
void installPackerHandlers();
// Sets all recorded vectors back.
void restoreVectors();
// Swaps the vectors in force with the recorded ones; a second call undoes it.
void exchangeHandlers();

#endif
