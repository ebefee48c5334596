// A test parent: runs the program named first on its command line with the
// rest of the line as its tail, and shows the 18 vectors before the run
// ("before" and a line each) and after it ("after" and a line each), the
// program's own output between them. Ends with the program's exit code.
#include "child_command.h"
#include "seam/core_callbacks.h"
#include "dos_target.h"
#include "vector_table.h"

enum : uint16_t {
    functionChildExitCode = 0x4D00,
    notRun = 254,
};

static ChildCommand child;
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

static void show(const char* text, uint16_t length)
{
    for (uint16_t i = 0; i < length; ++i)
        dosConsoleOutput(static_cast<uint8_t>(text[i]));
}

static void showVectors(const char* heading, uint16_t headingLength)
{
    show(heading, headingLength);
    char line[vectorLineLength];
    for (uint8_t number : savedVectorNumbers) {
        vectorLine(number, line);
        show(line, vectorLineLength);
    }
}

void programMain()
{
    uint16_t length = 0;
    const char* line = targetCommandTail(&length);
    takeChildCommand(line, length, child);
    showVectors("before\r\n", 8);
    if (dosExecute(child.program, child.tail, &firstBlock, &secondBlock) != 0)
        dosTerminate(notRun);
    DosRegisters registers = {};
    registers.ax = functionChildExitCode;
    dosCall(registers);
    showVectors("after\r\n", 7);
    dosTerminate(static_cast<uint8_t>(registers.ax));
}
