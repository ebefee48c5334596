// What the program segment prefix holds for the program: its command tail
// (copied at start) and its environment block, and where code stands in
// the load image.
#include "seam/dos.h"
#include "dos_target.h"
#include "seam/far_memory.h"
#include "seam/target.h"

uint16_t dosPspSegment;
uint16_t dosEnvironmentSegment;
uint8_t dosTailCopy[128];

enum : uint16_t {
    tailTextCapacity = 127,
    environmentCapacity = 32768,
    pspParagraphs = 0x10,
};

// The environment's length up to and with its closing empty entry; found
// on the first read, since the block does not change during the run.
static bool environmentMeasured;
static uint16_t environmentLength;

const char* targetCommandTail(uint16_t* length)
{
    *length = dosTailCopy[0];
    if (*length > tailTextCapacity)
        *length = tailTextCapacity;
    return reinterpret_cast<const char*>(dosTailCopy + 1);
}

static uint16_t measureEnvironment()
{
    if (dosEnvironmentSegment == 0)
        return 0;
    uint16_t offset = 0;
    while (offset < environmentCapacity - 1) {
        if (farByte(dosEnvironmentSegment, offset) == 0)
            return static_cast<uint16_t>(offset + 1);
        while (offset < environmentCapacity - 1 && farByte(dosEnvironmentSegment, offset) != 0)
            ++offset;
        ++offset;
    }
    return offset;
}

uint8_t targetEnvironmentByte(uint16_t offset)
{
    if (!environmentMeasured) {
        environmentLength = measureEnvironment();
        environmentMeasured = true;
    }
    if (offset >= environmentLength)
        return 0;
    return farByte(dosEnvironmentSegment, offset);
}

void targetCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    *segment = static_cast<uint16_t>(codeSegment() - (dosPspSegment + pspParagraphs));
    *offset = segmentOffset(place);
}
