/*
 * Packs a moment of local time into two 16-bit words, date and time, and gives the current moment
 * in that form.
 */
#include "host_clock.h"
#include "seam/dos.h"

namespace host {

void packDosDateTime(time_t moment, uint16_t* date, uint16_t* time)
{
    struct tm local;
    localtime_r(&moment, &local);
    if (local.tm_year + 1900 < 1980) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    // The year has seven bits, so 2107 - 1980 = 127 is its largest value. Seconds are stored
    // halved: 29 stands for 58.
    if (local.tm_year + 1900 > 2107) {
        *date = (127 << 9) | (12 << 5) | 31;
        *time = (23 << 11) | (59 << 5) | 29;
        return;
    }
    *date = static_cast<uint16_t>(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

} // namespace host

void targetCurrentDateTime(uint16_t* date, uint16_t* time)
{
    host::packDosDateTime(::time(nullptr), date, time);
}
