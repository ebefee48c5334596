// The date and time of DOS's clock (2Ah and 2Ch), in the packed form of a
// file's date and time (5700h).
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionGetDate = 0x2A00,
    functionGetTime = 0x2C00,
};

void targetCurrentDateTime(uint16_t* date, uint16_t* time)
{
    DosRegisters registers = {};
    registers.ax = functionGetDate;
    dosCall(registers);
    // CX the year, DH the month, DL the day.
    *date = static_cast<uint16_t>(((registers.cx - 1980) << 9) | ((registers.dx >> 8) << 5) | (registers.dx & 0x1F));
    registers = {};
    registers.ax = functionGetTime;
    dosCall(registers);
    // CH the hour, CL the minute, DH the second.
    *time = static_cast<uint16_t>(((registers.cx >> 8) << 11) | ((registers.cx & 0x3F) << 5) | ((registers.dx >> 8) / 2));
}
