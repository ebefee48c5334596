// Direct console output (06h) and the end of the process (4Ch).
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionConsoleOutput = 0x0600,
    functionTerminate = 0x4C00,
};

void dosConsoleOutput(uint8_t character)
{
    DosRegisters registers = {};
    registers.ax = functionConsoleOutput;
    registers.dx = character;
    dosCall(registers);
}

void dosTerminate(uint8_t code)
{
    DosRegisters registers = {};
    registers.ax = functionTerminate | code;
    dosCall(registers);
    // 4Ch does not come back.
    __builtin_unreachable();
}
