// A stand-in for the request server that never ends: a node that hangs in
// the middle of a request, until its session is ended from outside.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    for (volatile uint16_t turn = 0;; turn = static_cast<uint16_t>(turn + 1)) {
    }
}
