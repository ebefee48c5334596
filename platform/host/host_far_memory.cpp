// The far blocks of the host: handed out from one static pool, as DOS hands
// out what is free beside the program, and never given back.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "seam/far_memory.h"
#include "host_faults.h"

namespace {

const uint32_t poolParagraphs = 32768;

alignas(16) uint8_t pool[poolParagraphs * 16];
uint32_t poolUsed;

}

uint16_t dosAllocateFar(uint16_t paragraphs, FarSegment* block)
{
    uint16_t injected;
    if (host::failureInjected("allocate", nullptr, &injected))
        return injected;
    if (paragraphs > poolParagraphs - poolUsed)
        return codeNotEnoughMemory;
    *block = pool + poolUsed * 16;
    poolUsed += paragraphs;
    return 0;
}
