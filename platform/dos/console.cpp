// Direct console output (06h), the end of the process (4Ch), and the help
// lines of a target that has nothing to add.
#include "seam/dos.h"
#include "dos_target.h"
#include "seam/dos_codes.h"

enum : uint16_t {
    functionConsoleOutput = 0x0600,
    functionTerminate = 0x4C00,
};

// A program that took a break up later shows nothing more, and ends as a
// break ends it.
void dosConsoleOutput(uint8_t character)
{
    if (dosBreakDeferred != 0)
        return;
    DosRegisters registers = {};
    registers.ax = functionConsoleOutput;
    registers.dx = character;
    dosCall(registers);
}

void dosTerminate(uint8_t code)
{
    DosRegisters registers = {};
    uint8_t ending = dosBreakDeferred != 0 ? static_cast<uint8_t>(codeBreak) : code;
    registers.ax = functionTerminate | ending;
    dosCall(registers);
    // 4Ch does not come back.
    __builtin_unreachable();
}

const char* targetHelpLines()
{
    return "";
}
