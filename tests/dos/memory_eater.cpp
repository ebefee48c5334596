// A test program that takes all free memory but the paragraphs its first
// word gives, then runs the program its second word names with the rest of
// the tail, and ends with that program's exit code: a child that finds
// only so much memory.
#include "child_command.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionAllocate = 0x4800,
    functionChildCode = 0x4D00,
};

static ChildCommand child;
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

static void takeMemory(uint16_t paragraphsLeft)
{
    DosRegisters registers = {};
    registers.ax = functionAllocate;
    registers.bx = 0xFFFF;
    dosCall(registers);
    if (registers.bx <= paragraphsLeft)
        return;
    uint16_t taken = static_cast<uint16_t>(registers.bx - paragraphsLeft);
    registers = {};
    registers.ax = functionAllocate;
    registers.bx = taken;
    if (dosCall(registers))
        dosTerminate(90);
}

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    uint16_t at = 0;
    while (at < length && tail[at] == ' ')
        ++at;
    uint16_t left = 0;
    for (; at < length && tail[at] >= '0' && tail[at] <= '9'; ++at)
        left = static_cast<uint16_t>(left * 10 + (tail[at] - '0'));
    takeChildCommand(tail + at, static_cast<uint16_t>(length - at), child);
    takeMemory(left);
    if (dosExecute(child.program, child.tail, &firstBlock, &secondBlock) != 0)
        dosTerminate(91);
    DosRegisters registers = {};
    registers.ax = functionChildCode;
    dosCall(registers);
    dosTerminate(static_cast<uint8_t>(registers.ax));
}
