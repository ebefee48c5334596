// The age of a temporary file a killed packer left: the seconds between two
// packed DOS dates and times, across months, leap days and the ends of the
// range DOS dates cover.
#include <gtest/gtest.h>

#include "leftover_temporary.h"

namespace {

uint16_t packedDate(unsigned year, unsigned month, unsigned day)
{
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

uint16_t packedTime(unsigned hour, unsigned minute, unsigned second)
{
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

struct Moment {
    unsigned year, month, day, hour, minute, second;
};

uint32_t seconds(const Moment& m)
{
    return secondsSince1980(packedDate(m.year, m.month, m.day), packedTime(m.hour, m.minute, m.second));
}

} // namespace

TEST(LeftoverAge, CountsSecondsAcrossMonthsYearsAndLeapDays)
{
    struct Case {
        Moment earlier, later;
        uint32_t apart;
    };
    const Case cases[] = {
        {{1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 2}, 2},
        {{1980, 2, 28, 12, 0, 0}, {1980, 3, 1, 12, 0, 0}, 2 * 86400},   // 1980 has a 29 February
        {{1999, 2, 28, 23, 0, 0}, {1999, 3, 1, 0, 0, 0}, 3600},
        {{2000, 2, 28, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}, 2 * 86400},     // so has 2000
        {{2100, 2, 28, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}, 86400},         // 2100 has none
        {{2026, 12, 31, 23, 30, 0}, {2027, 1, 1, 0, 30, 0}, 3600},
        {{2027, 1, 31, 23, 59, 58}, {2027, 2, 1, 0, 59, 58}, 3600},
        {{2024, 1, 1, 0, 0, 0}, {2025, 1, 1, 0, 0, 0}, 366 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlier.year << "-" << c.earlier.month << "-" << c.earlier.day);
        EXPECT_EQ(seconds(c.later) - seconds(c.earlier), c.apart);
    }
    EXPECT_EQ(seconds({1980, 1, 1, 0, 0, 0}), 0u);
    // The last moment DOS dates hold still fits 32 bits, above every other.
    EXPECT_GT(seconds({2107, 12, 31, 23, 59, 58}), seconds({2107, 12, 31, 23, 59, 56}));
    EXPECT_EQ(seconds({2107, 12, 31, 23, 59, 58}), 4039286398u);
}
