// The current drive (19h) and a drive's current directory (47h).
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionCurrentDrive = 0x1900,
    functionCurrentDirectory = 0x4700,
    directoryBufferSize = 64,
};

// 47h always writes up to 64 bytes, whatever the caller's capacity: static
// working storage.
static char directoryBuffer[directoryBufferSize];

uint8_t dosCurrentDrive()
{
    DosRegisters registers = {};
    registers.ax = functionCurrentDrive;
    dosCall(registers);
    return static_cast<uint8_t>(registers.ax);
}

uint16_t dosCurrentDirectory(uint8_t drive, char* directory, uint16_t capacity)
{
    if (capacity == 0)
        return 0;
    directory[0] = 0;
    DosRegisters registers = {};
    registers.ax = functionCurrentDirectory;
    registers.dx = drive;
    registers.si = segmentOffset(directoryBuffer);
    uint16_t result = dosCallForResult(registers);
    if (result != 0)
        return result;
    uint16_t length = 0;
    while (length + 1 < capacity && length < directoryBufferSize && directoryBuffer[length] != 0) {
        directory[length] = directoryBuffer[length];
        ++length;
    }
    directory[length] = 0;
    return 0;
}
