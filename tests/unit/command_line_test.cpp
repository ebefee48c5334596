/*
 * Checks word counting and word lookup on a command line with fixed inputs; words are numbered
 * from 1, and a number outside the line gives an empty span.
 */
#include "runtime/command_line.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandLine, WordsAreRunsAboveCodeThirtyTwo)
{
    struct Case {
        std::string line;
        int count;
        std::string first;
    };
    // Quotes do not group: the space in "C:\MY REQ" still splits it into two words, and the quote
    // stays in the first. Bytes from 0x80 up belong to words.
    const Case cases[] = {
        {"", 0, ""},
        {"   ", 0, ""},
        {"REQ.TXT", 1, "REQ.TXT"},
        {"  REQ.TXT  ", 1, "REQ.TXT"},
        {"REQ.TXT\tX", 2, "REQ.TXT"},
        {std::string("A\x01" "B\x1f" "C", 5), 3, "A"},
        {"\"C:\\MY REQ\"", 2, "\"C:\\MY"},
        {"\"REQ.TXT\"", 1, "\"REQ.TXT\""},
        {"\x84\xe4\xff", 1, "\x84\xe4\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countWords(of(c.line)), c.count) << c.line;
        TextSpan first = wordOf(of(c.line), 1);
        EXPECT_EQ(text(first), c.first) << c.line;
    }
}

TEST(CommandLine, AWordPastTheLastIsEmpty)
{
    std::string line = "one two";
    TextSpan second = wordOf(of(line), 2);
    EXPECT_EQ(text(second), "two");
    EXPECT_EQ(wordOf(of(line), 3).length, 0);
    EXPECT_EQ(wordOf(of(line), 0).length, 0);
}

} // namespace
