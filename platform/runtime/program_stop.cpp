#include "program_stop.h"
#include "turn.h"
#include "seam/dos_codes.h"

#include "seam/core_callbacks.h"
#include "interrupt_vectors.h"
#include "seam/target.h"

uint16_t ioResult;

void raiseIoFailure(uint16_t code)
{
    if (ioResult == 0)
        ioResult = code;
}

void writeCharacters(const char* text)
{
    while (*text != 0)
        dosConsoleOutput(static_cast<uint8_t>(*text++));
}

static void writeHex(uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    // The highest four bits go first and zeros are kept: 0x01AF prints as 01AF.
    for (int shift = 12; shift >= 0; shift -= 4)
        dosConsoleOutput(static_cast<uint8_t>(digits[(value >> shift) & 0x0F]));
}

static void writeRuntimeError(uint8_t code, const void* place)
{
    uint16_t segment = 0;
    uint16_t offset = 0;
    targetCodeLocation(place, &segment, &offset);
    writeCharacters("Runtime error ");
    dosConsoleOutput(static_cast<uint8_t>('0' + code / 100));
    dosConsoleOutput(static_cast<uint8_t>('0' + code / 10 % 10));
    dosConsoleOutput(static_cast<uint8_t>('0' + code % 10));
    writeCharacters(" at ");
    writeHex(segment);
    dosConsoleOutput(':');
    writeHex(offset);
    writeCharacters(".\r\n");
}

// Files are neither flushed nor closed: the end of the process closes them.
// The turn is given back at every end.
void stopProgram(uint16_t code, const void* place)
{
    endTurn();
    restoreVectors();
    writeRuntimeError(static_cast<uint8_t>(code), place);
    dosTerminate(static_cast<uint8_t>(code));
}

void endProgram(uint16_t code)
{
    endTurn();
    restoreVectors();
    dosTerminate(static_cast<uint8_t>(code));
}

// Kept out of line and whole, so that the return address names the check.
KEEP_WHOLE void checkIoResult()
{
    if (ioResult == 0)
        return;
    // The place must be taken in this function itself, as the macro gives the return address of
    // whichever function is running.
    stopProgram(ioResult, CALLER_PLACE());
}

void onDivideError(const void* place)
{
    stopProgram(codeDivideError, place);
}

void onOverlayInterrupt(const void* place)
{
    stopProgram(codeOverlayInterrupt, place);
}

void onBreak()
{
    endProgram(codeBreak);
}
