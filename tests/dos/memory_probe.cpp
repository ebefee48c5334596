// A test child that writes to MEMORY.TXT in the current directory what it
// finds in memory, one "name number" line each:
//   free         bytes of the largest block DOS can still give (48h)
//   environment  paragraphs of its own environment block
//   parent       paragraphs of its parent's memory block (PSP included)
//   parentenv    paragraphs of its parent's environment block
// A block's size is the word at 3 in its memory control block, the
// paragraph just below the block.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"
#include "seam/far_memory.h"

enum : uint16_t {
    parentPspField = 0x16,
    environmentField = 0x2C,
    blockSizeField = 3,
};

static char text[128];
static uint16_t textLength;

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

static uint16_t blockParagraphs(uint16_t segment)
{
    return farWord(static_cast<uint16_t>(segment - 1), blockSizeField);
}

static uint16_t parentPsp()
{
    return farWord(dosPspSegment, parentPspField);
}

void programMain()
{
    append("free ");
    appendNumber(largestFreeBlock());
    append("\r\nenvironment ");
    appendNumber(blockParagraphs(dosEnvironmentSegment));
    append("\r\nparent ");
    appendNumber(blockParagraphs(parentPsp()));
    append("\r\nparentenv ");
    appendNumber(blockParagraphs(farWord(parentPsp(), environmentField)));
    append("\r\n");
    DosHandle handle = 0;
    if (dosCreate("MEMORY.TXT", &handle) != 0)
        dosTerminate(1);
    uint16_t written = 0;
    dosWrite(handle, text, textLength, &written);
    dosClose(handle);
    dosTerminate(0);
}
