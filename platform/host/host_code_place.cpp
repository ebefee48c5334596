// Places in the code, as the run-time error report names them.
#include "seam/target.h"

#include <stdint.h>

extern "C" const char __executable_start[];

// Offsets from the start of the image are the same on every run, whatever
// address the image was loaded at. No place at all is 0000:0000.
void targetCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    if (place == nullptr) {
        *segment = 0;
        *offset = 0;
        return;
    }
    uintptr_t distance = reinterpret_cast<uintptr_t>(place) - reinterpret_cast<uintptr_t>(__executable_start);
    *segment = static_cast<uint16_t>(distance >> 16);
    *offset = static_cast<uint16_t>(distance);
}
