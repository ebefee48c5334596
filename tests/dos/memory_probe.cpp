// A test child that writes to MEMORY.TXT in the current directory what it
// finds in memory: the largest block DOS can still give (48h), and, when
// its parent was started by the DOS start-up of this project, how many
// bytes of the parent's 2,048-byte stack have been used so far (the
// start-up fills the stack with a pattern; the stack closes the parent's
// memory block).
#include "platform/dos.h"
#include "platform/dos/dos_target.h"

enum : uint16_t {
    stackSize = 2048,
    stackPattern = 0x5AA5,
    parentPspField = 0x16,
    blockSizeField = 3,
};

static char text[64];
static uint16_t textLength;

static uint16_t farWord(uint16_t segment, uint16_t offset)
{
    uint16_t value = 0;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

static void append(const char* part)
{
    while (*part != 0 && textLength < sizeof text)
        text[textLength++] = *part++;
}

static void appendNumber(uint32_t value)
{
    char digits[12];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0 && textLength < sizeof text)
        text[textLength++] = digits[--count];
}

static uint32_t largestFreeBlock()
{
    DosRegisters registers = {};
    registers.ax = 0x4800;
    registers.bx = 0xFFFF;
    dosCall(registers);
    return static_cast<uint32_t>(registers.bx) * 16;
}

// Bytes of the parent's stack that no longer hold the pattern, counted from
// the top of its block.
static uint16_t parentStackUsed()
{
    uint16_t parent = farWord(dosPspSegment, parentPspField);
    uint16_t paragraphs = farWord(static_cast<uint16_t>(parent - 1), blockSizeField);
    uint16_t top = static_cast<uint16_t>(parent + paragraphs);
    uint16_t bottom = static_cast<uint16_t>(top - stackSize / 16);
    uint16_t offset = 0;
    while (offset < stackSize && farWord(bottom, offset) == stackPattern)
        offset += 2;
    return static_cast<uint16_t>(stackSize - offset);
}

void programMain()
{
    append("free ");
    appendNumber(largestFreeBlock());
    append("\r\nstack ");
    appendNumber(parentStackUsed());
    append("\r\n");
    DosHandle handle = 0;
    if (dosCreate("MEMORY.TXT", &handle) != 0)
        dosTerminate(1);
    uint16_t written = 0;
    dosWrite(handle, text, textLength, &written);
    dosClose(handle);
    dosTerminate(0);
}

void onDivideError(const void*)
{
    dosTerminate(200);
}

void onBreak()
{
    dosTerminate(255);
}

void onOverlayInterrupt(const void*)
{
    dosTerminate(208);
}
