// What a user sees of a stop: the program ends with the code, having shown
// on standard output the one line "Runtime error NNN at XXXX:XXXX." CR LF
// and nothing on standard error.
#ifndef REQSRV_TESTS_STOP_EXPECTATION_H
#define REQSRV_TESTS_STOP_EXPECTATION_H

#include <gtest/gtest.h>

#include <string>

// Whether shown is that line for the code: three decimal digits, and a
// place of four upper-case hexadecimal digits on each side of the colon.
inline bool isStopLine(const std::string& shown, int code)
{
    char digits[4] = {static_cast<char>('0' + code / 100 % 10), static_cast<char>('0' + code / 10 % 10),
                      static_cast<char>('0' + code % 10), 0};
    const std::string head = std::string("Runtime error ") + digits + " at ";
    const std::string tail = ".\r\n";
    if (shown.size() != head.size() + 9 + tail.size() || shown.compare(0, head.size(), head) != 0 ||
        shown.compare(shown.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string place = shown.substr(head.size(), 9);
    for (size_t i = 0; i < place.size(); ++i) {
        const char c = place[i];
        const bool fits = i == 4 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!fits)
            return false;
    }
    return true;
}

// The statement, run in a child process, stops the program with the code.
#define EXPECT_STOP(statement, code)                                                                   \
    do {                                                                                               \
        testing::internal::CaptureStdout();                                                            \
        EXPECT_EXIT(statement, testing::ExitedWithCode(code), "^$");                                   \
        const std::string shown = testing::internal::GetCapturedStdout();                              \
        EXPECT_TRUE(isStopLine(shown, code)) << "shown: " << testing::PrintToString(shown);            \
    } while (0)

#endif
