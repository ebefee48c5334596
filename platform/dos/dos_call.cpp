#include "dos_target.h"
#include "seam/dos_codes.h"

volatile uint16_t dosCriticalError = noDeviceError;
volatile uint8_t dosBreakDeferred;

// The code a refused call gives is the general failure, as a device gives
// it: the caller treats it as the failed call it is.
bool dosRefusedAfterBreak(uint16_t* code)
{
    if (dosBreakDeferred == 0)
        return false;
    *code = codeGeneralFailure;
    return true;
}

bool dosCall(DosRegisters& registers)
{
    bool carry = false;
    // DOS reads and fills buffers that the compiler sees just as 16-bit numbers; the memory
    // clobber makes it store pending writes before the call and reload afterwards.
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                   "+d"(registers.dx), "+S"(registers.si), "+D"(registers.di),
                   "=@ccc"(carry)
                 :
                 : "memory", "cc");
    return carry;
}

uint16_t dosCallForResult(DosRegisters& registers)
{
    dosCriticalError = noDeviceError;
    if (!dosCall(registers))
        return 0;
    // A device error wins over AX: number 2 gives 150 + 2 = 152.
    if (dosCriticalError != noDeviceError)
        return static_cast<uint16_t>(codeDeviceFailureBase + (dosCriticalError & 0xFF));
    return registers.ax;
}

uint16_t codeSegment()
{
    uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}
