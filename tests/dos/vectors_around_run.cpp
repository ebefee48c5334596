// A test parent: runs the program named first on its command line with the
// rest of the line as its tail, and shows the 18 vectors before the run
// ("before" and a line each) and after it ("after" and a line each), the
// program's own output between them. Ends with the program's exit code.
#include "core_callbacks.h"
#include "dos_target.h"
#include "vector_table.h"

enum : uint16_t {
    functionChildExitCode = 0x4D00,
    notRun = 254,
};

static char program[80];
static uint8_t tail[128];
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
    for (uint8_t number : testedVectors) {
        vectorLine(number, line);
        show(line, vectorLineLength);
    }
}

// Splits the command line into the program's name and its own tail.
static void splitCommandLine()
{
    uint16_t length = 0;
    const char* line = dosCommandTail(&length);
    uint16_t at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    uint16_t nameLength = 0;
    while (at < length && line[at] != ' ' && nameLength < sizeof program - 1)
        program[nameLength++] = line[at++];
    program[nameLength] = 0;
    uint8_t tailLength = 0;
    while (at < length && tailLength < 126)
        tail[1 + tailLength++] = static_cast<uint8_t>(line[at++]);
    tail[0] = tailLength;
    tail[1 + tailLength] = '\r';
}

void programMain()
{
    splitCommandLine();
    showVectors("before\r\n", 8);
    if (dosExecute(program, tail, &firstBlock, &secondBlock) != 0)
        dosTerminate(notRun);
    DosRegisters registers = {};
    registers.ax = functionChildExitCode;
    dosCall(registers);
    showVectors("after\r\n", 7);
    dosTerminate(static_cast<uint8_t>(registers.ax));
}
