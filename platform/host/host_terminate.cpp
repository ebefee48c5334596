// The end of the process (4Ch).
#include "seam/dos.h"
#include "host_deferred_break.h"
#include "host_faults.h"

#include <unistd.h>

using namespace host;

// Writes are never held back, so nothing is left to pass on here.
void dosTerminate(uint8_t code)
{
    writeCallLog();
    endByDeferredBreak();
    _exit(code);
}
