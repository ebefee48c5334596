/*
 * Erases a file only after a chain of checks, each of which ends in keeping it when a call fails.
 * The names are compared first, then the file is opened, its age is worked out from two packed DOS
 * stamps turned into seconds, and only an old one has its archive end read into the shared static
 * record. The handle is closed before the delete.
 */
#include "leftover_temporary.h"

#include "old_archive.h"
#include "seam/dos.h"

namespace {

// Static working storage.
ArchiveEnd leftoverEnd;

// Days before each month of a year that is not a leap year.
const uint16_t daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isLeapYear(uint16_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A comparison that fails counts as the same file, so an error here prevents the erasing.
bool isOneOf(const char* temporary, const char* archive, const char* file)
{
    bool same = true;
    if (targetSameFile(temporary, archive, &same) != 0 || same)
        return true;
    return targetSameFile(temporary, file, &same) != 0 || same;
}

// A file that cannot be read, or whose end cannot be, counts as whole.
bool isOldPart(const char* temporary)
{
    DosHandle handle = 0;
    if (dosOpenForReading(temporary, &handle) != 0)
        return false;
    uint16_t date = 0;
    uint16_t time = 0;
    bool old = false;
    if (dosFileDateTime(handle, &date, &time) == 0) {
        uint16_t nowDate = 0;
        uint16_t nowTime = 0;
        targetCurrentDateTime(&nowDate, &nowTime);
        uint32_t then = secondsSince1980(date, time);
        uint32_t now = secondsSince1980(nowDate, nowTime);
        // The order is tested first because the unsigned difference would wrap: a stamp two
        // seconds ahead of the clock would seem 4294967294 seconds old.
        old = now > then && now - then >= leftoverAgeSeconds;
    }
    bool part = false;
    if (old) {
        ArchiveProblem problem = readArchiveEnd(handle, &leftoverEnd);
        part = problem != ArchiveProblem::none && problem != ArchiveProblem::unreadable;
    }
    dosClose(handle);
    return old && part;
}

} // namespace

uint32_t secondsSince1980(uint16_t date, uint16_t time)
{
    uint16_t year = static_cast<uint16_t>(1980 + (date >> 9));
    uint16_t month = (date >> 5) & 0x0F;
    uint16_t day = date & 0x1F;
    // The four bits can hold 0 and 13 to 15, which would index outside the table; they count as
    // January.
    if (month < 1 || month > 12)
        month = 1;
    uint32_t days = 0;
    for (uint16_t earlier = 1980; earlier < year; ++earlier)
        days += isLeapYear(earlier) ? 366 : 365;
    days += daysBeforeMonth[month - 1];
    // The table leaves out 29 February: 1 March 1980 is 59 + 1 = 60 days on.
    if (month > 2 && isLeapYear(year))
        ++days;
    days += day > 0 ? day - 1U : 0U;
    uint32_t seconds = static_cast<uint32_t>(time >> 11) * 3600UL + ((time >> 5) & 0x3F) * 60UL + (time & 0x1F) * 2UL;
    return days * 86400UL + seconds;
}

bool eraseLeftoverTemporary(const char* temporary, const char* archive, const char* file)
{
    if (isOneOf(temporary, archive, file) || !isOldPart(temporary))
        return false;
    return dosDelete(temporary) == 0;
}
