// Parsing a name into a file control block (29h), running a child program
// (4B00h) and reading how it ended (4Dh).
#include "seam/dos.h"
#include "dos_target.h"

// Fills file control blocks from text, runs a child program and reads how it ended. Two blocks
// that dosParseFileName can fill go to dosExecute with the command tail. One static parameter
// block carries them, so each run overwrites the last one's. dosChildEnd is for after dosExecute
// has come back.
enum : uint16_t {
    functionParseFileName = 0x2900,
    functionChildEnd = 0x4D00,
    skipLeadingSeparators = 0x01,
};

// The parameter block of 4B00h: far pointers are offset, then segment.
struct ExecuteParameters {
    uint16_t environmentSegment;
    uint16_t tailOffset;
    uint16_t tailSegment;
    uint16_t firstBlockOffset;
    uint16_t firstBlockSegment;
    uint16_t secondBlockOffset;
    uint16_t secondBlockSegment;
};

static ExecuteParameters executeParameters;

uint16_t dosParseFileName(const char* text, FileControlBlock* block)
{
    DosRegisters registers = {};
    registers.ax = functionParseFileName | skipLeadingSeparators;
    registers.si = segmentOffset(text);
    registers.di = segmentOffset(block->bytes);
    dosCall(registers);
    // SI stops behind the name, so the difference counts the skipped separators too: "  A.TXT"
    // gives 7.
    return static_cast<uint16_t>(registers.si - segmentOffset(text));
}

uint16_t dosExecute(const char* program, const uint8_t* tail,
                    const FileControlBlock* first, const FileControlBlock* second)
{
    uint16_t segment = codeSegment();
    executeParameters.environmentSegment = dosEnvironmentSegment;
    executeParameters.tailOffset = segmentOffset(tail);
    executeParameters.tailSegment = segment;
    executeParameters.firstBlockOffset = segmentOffset(first->bytes);
    executeParameters.firstBlockSegment = segment;
    executeParameters.secondBlockOffset = segmentOffset(second->bytes);
    executeParameters.secondBlockSegment = segment;
    // dosCallForResult clears this itself, but this call does not go through it.
    dosCriticalError = noDeviceError;
    return dosLoadAndExecute(program, &executeParameters);
}

uint16_t dosChildEnd()
{
    DosRegisters registers = {};
    registers.ax = functionChildEnd;
    dosCall(registers);
    // AH tells how the child ended, AL its exit code: 0x0003 is a normal end with code 3.
    return registers.ax;
}
