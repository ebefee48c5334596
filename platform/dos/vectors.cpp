// Interrupt vectors: reading (35h) and setting (25h) them, and the far
// addresses of the program's own handlers.
#include "seam/dos.h"
#include "dos_target.h"
#include "seam/target.h"

enum : uint8_t {
    functionSetVector = 0x25,
    functionGetVector = 0x35,
    vectorDivideError = 0x00,
    vectorBreak = 0x23,
    vectorCriticalError = 0x24,
    vectorOverlay = 0x3F,
};

// 35h gives the vector in ES:BX; ES is put back at once.
InterruptVector dosGetVector(uint8_t number)
{
    uint16_t segment = 0;
    uint16_t offset = 0;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w0\n\t"
                 "popw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(functionGetVector << 8 | number))
                 : "memory", "cc");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

// 25h takes the vector in DS:DX; DS is put back at once.
void dosSetVector(uint8_t number, InterruptVector vector)
{
    asm volatile("pushw %%ds\n\t"
                 "movw %w2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(functionSetVector << 8 | number)),
                   "d"(static_cast<uint16_t>(vector)),
                   "r"(static_cast<uint16_t>(vector >> 16))
                 : "memory", "cc");
}

static InterruptVector farAddress(void (*handler)())
{
    return static_cast<uint32_t>(codeSegment()) << 16 | segmentOffset(reinterpret_cast<const void*>(handler));
}

InterruptVector targetDeferredBreakHandler()
{
    return farAddress(dosNoteBreakHandler);
}

InterruptVector targetOwnHandler(uint8_t number)
{
    switch (number) {
    case vectorDivideError:
        return farAddress(dosDivideHandler);
    case vectorBreak:
        return farAddress(dosBreakHandler);
    case vectorCriticalError:
        return farAddress(dosCriticalHandler);
    case vectorOverlay:
        return farAddress(dosOverlayHandler);
    default:
        return 0;
    }
}
