// A test parent: runs the program named first on its command line with the
// rest of the line as its tail, then shows on standard output what that
// program left behind, and ends with the program's own exit code.
//   header MIN MAX   the EXE header's minimum and maximum extra paragraphs
//   block N          the paragraphs DOS gave the program (its PSP included)
//   stack N          bytes of its 2,048-byte stack that no longer hold the
//                    start-up's fill pattern: the high-water mark of the
//                    whole run, read after the program ended
// DOS does not clear a freed block, so the dead program's memory can still
// be read where it was.
#include "child_command.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"
#include "seam/far_memory.h"

enum : uint16_t {
    stackSize = 2048,
    stackPattern = 0x5AA5,
    pspParagraphs = 0x10,
    parentPspField = 0x16,
    blockSizeField = 3,
    terminateInstruction = 0x20CD,
    memoryEnd = 0xA000,
    headerSize = 32,
    headerMinimumField = 10,
    headerMaximumField = 12,
    headerStackPointerField = 16,
    functionChildExitCode = 0x4D00,
    notRun = 254,
    notFound = 253,
};

static ChildCommand child;
static uint8_t header[headerSize];
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

static uint16_t headerWord(uint16_t field)
{
    return static_cast<uint16_t>(header[field] | header[field + 1] << 8);
}

static void show(const char* text)
{
    while (*text != 0)
        dosConsoleOutput(static_cast<uint8_t>(*text++));
}

static void showNumber(uint16_t value)
{
    char digits[6];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    while (count != 0)
        dosConsoleOutput(static_cast<uint8_t>(digits[--count]));
}

static bool readHeader()
{
    DosHandle handle = 0;
    if (dosOpenForReading(child.program, &handle) != 0)
        return false;
    uint16_t count = 0;
    uint16_t result = dosRead(handle, header, headerSize, &count);
    dosClose(handle);
    return result == 0 && count == headerSize;
}

// DOS merges the freed blocks, so the dead child is found by its PSP: the
// first paragraph above this program's block that starts with int 20h and
// names this program as its parent.
static uint16_t deadChildPsp()
{
    uint16_t ownSize = farWord(static_cast<uint16_t>(dosPspSegment - 1), blockSizeField);
    for (uint16_t segment = static_cast<uint16_t>(dosPspSegment + ownSize); segment < memoryEnd; ++segment) {
        if (farWord(segment, 0) == terminateInstruction && farWord(segment, parentPspField) == dosPspSegment)
            return segment;
    }
    return 0;
}

static uint16_t stackUsed(uint16_t psp)
{
    uint16_t segment = static_cast<uint16_t>(psp + pspParagraphs);
    uint16_t top = headerWord(headerStackPointerField);
    uint16_t offset = static_cast<uint16_t>(top - stackSize);
    while (offset < top && farWord(segment, offset) == stackPattern)
        offset = static_cast<uint16_t>(offset + 2);
    return static_cast<uint16_t>(top - offset);
}

void programMain()
{
    uint16_t length = 0;
    const char* line = targetCommandTail(&length);
    takeChildCommand(line, length, child);
    if (!readHeader() || dosExecute(child.program, child.tail, &firstBlock, &secondBlock) != 0)
        dosTerminate(notRun);
    DosRegisters registers = {};
    registers.ax = functionChildExitCode;
    dosCall(registers);
    uint8_t code = static_cast<uint8_t>(registers.ax);
    uint16_t psp = deadChildPsp();
    if (psp == 0)
        dosTerminate(notFound);
    show("header ");
    showNumber(headerWord(headerMinimumField));
    show(" ");
    showNumber(headerWord(headerMaximumField));
    show("\r\nblock ");
    showNumber(farWord(static_cast<uint16_t>(psp - 1), blockSizeField));
    show("\r\nstack ");
    showNumber(stackUsed(psp));
    show("\r\n");
    dosTerminate(code);
}
