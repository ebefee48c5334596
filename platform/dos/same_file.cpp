// Whether two names are one file (60h).
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "dos_target.h"

enum : uint16_t {
    functionTrueName = 0x6000,
    trueNameSize = 128,
};

// 60h writes up to 128 bytes: static working storage.
static char firstName[trueNameSize];
static char secondName[trueNameSize];

// DOS's full form of the name (drive, every directory from the root, upper
// case), which 60h gives whether or not the file exists; false in *found
// when it does not.
static uint16_t trueName(const char* path, char* name, bool* found)
{
    *found = false;
    uint8_t attributes = 0;
    uint16_t result = dosFileAttributes(path, &attributes);
    if (result == codeFileNotFound || result == codePathNotFound)
        return 0;
    if (result != 0)
        return result;
    DosRegisters registers = {};
    registers.ax = functionTrueName;
    registers.si = segmentOffset(path);
    registers.di = segmentOffset(name);
    result = dosCallForResult(registers);
    *found = result == 0;
    return result;
}

uint16_t targetSameFile(const char* first, const char* second, bool* same)
{
    *same = false;
    bool firstFound = false;
    bool secondFound = false;
    if (uint16_t result = trueName(first, firstName, &firstFound))
        return result;
    if (uint16_t result = trueName(second, secondName, &secondFound))
        return result;
    if (!firstFound || !secondFound)
        return 0;
    uint16_t i = 0;
    while (i + 1 < trueNameSize && firstName[i] == secondName[i] && firstName[i] != 0)
        ++i;
    *same = firstName[i] == secondName[i];
    return 0;
}
