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

uint16_t targetProgramPath(char* path, uint16_t capacity)
{
    (void)targetEnvironmentByte(0);
    uint16_t length = environmentLength;
    if (dosEnvironmentSegment == 0 || length == 0 || capacity == 0 || length + 2 >= environmentCapacity)
        return 2;
    // Behind the closing empty entry: the count of strings, one word.
    uint16_t count = static_cast<uint16_t>(farByte(dosEnvironmentSegment, length) |
                                           farByte(dosEnvironmentSegment, static_cast<uint16_t>(length + 1)) << 8);
    if (count == 0)
        return 2;
    uint16_t from = static_cast<uint16_t>(length + 2);
    for (uint16_t i = 0; i < capacity && from + i < environmentCapacity; ++i) {
        char character = static_cast<char>(farByte(dosEnvironmentSegment, static_cast<uint16_t>(from + i)));
        path[i] = character;
        if (character == 0)
            return i == 0 ? 2 : 0;
    }
    path[0] = 0;
    return 2;
}

void targetCodeLocation(const void* place, uint16_t* segment, uint16_t* offset)
{
    *segment = static_cast<uint16_t>(codeSegment() - (dosPspSegment + pspParagraphs));
    *offset = segmentOffset(place);
}
