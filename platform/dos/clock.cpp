// The date and time of day (2Ah, 2Ch).
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionGetDate = 0x2A00,
    functionGetTime = 0x2C00,
};

// Packed as a file's date and time are: the year from 1980 in bits 9 to
// 15, the month and the day; the hour, the minute and the seconds halved.
void dosCurrentDateTime(uint16_t* date, uint16_t* time)
{
    DosRegisters registers = {};
    registers.ax = functionGetDate;
    (void)dosCall(registers);
    uint16_t year = registers.cx < 1980 ? 0 : static_cast<uint16_t>(registers.cx - 1980);
    *date = static_cast<uint16_t>(year << 9 | (registers.dx >> 8) << 5 | (registers.dx & 0xFF));
    registers = {};
    registers.ax = functionGetTime;
    (void)dosCall(registers);
    *time = static_cast<uint16_t>((registers.cx >> 8) << 11 | (registers.cx & 0xFF) << 5 | (registers.dx >> 8) / 2);
}
