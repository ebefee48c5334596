#include "report.h"
#include "scratch_folder.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The report's entry for message 000012, whose file holds bytes: its copy
// as appendMessage makes it, whole lines in blocks and the rest through
// readLine.
std::string entryFor(const std::string& bytes)
{
    ScratchFolder folder;
    folder.write("MSG/MAIL2/M_000012.MES", bytes);
    ioResult = 0;
    TextFile report;
    TextFile messageFile;
    bindFile(report, of("OUT.TXT"));
    createForWriting(report);
    appendMessage(report, messageFile, of("C:\\MSG\\"), of("000012"));
    closeFile(report);
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(messageFile.state, fileClosed);
    return folder.read("OUT.TXT");
}

// What the entry holds around the lines copied.
std::string entryOf(const std::string& lines)
{
    return "----- Viesti: #000012 ------\r\n" + lines + std::string(28, '-') + "\r\n\r\n\r\n\r\n";
}

TEST(Report, TheMessageCopyLeavesOutTheLinesThatBeginWithR)
{
    std::string input;
    std::string expected;
    for (int i = 0; input.size() < 3 * textBufferSize; ++i) {
        // Lines of up to 40 bytes, and now and then one of 255 or 256.
        size_t length = i % 11 == 10 ? 255 + i % 2 : i % 40;
        std::string text = std::string(length, static_cast<char>('a' + i % 26));
        if (i % 9 == 0)
            text = "R:" + text.substr(std::min<size_t>(2, length));
        input += text + "\r\n";
        if (i % 9 != 0)
            expected += text.substr(0, 255) + "\r\n";
    }
    EXPECT_TRUE(entryFor(input) == entryOf(expected));
    // A lone CR, a line of LFs, one too long, an "R:" cut short, and a 0x1A.
    EXPECT_EQ(entryFor("a\rb\r\nR\r\nR:\r\nc\nd\r\n" + std::string(300, 'e') + "\r\nR" + "\r\nf\x1ag\r\n"),
              entryOf("a\r\nb\r\nR\r\nc\nd\r\n" + std::string(255, 'e') + "\r\nR\r\nf\r\n"));
    // An "R:" line that fills a block and more is left out whole; "r:" and
    // " R:" are kept.
    EXPECT_EQ(entryFor("a\r\nR:" + std::string(textBufferSize, 'r') + "\r\nb\r\nr:c\r\n R:d\r\nR:"),
              entryOf("a\r\nb\r\nr:c\r\n R:d\r\n"));
}

// A number shorter than six characters has no folder to be found in: its
// notice, whatever stands in memory behind it.
TEST(Report, ANumberShorterThanSixCharactersIsNotFound)
{
    ScratchFolder folder;
    folder.write("MSG/MAIL2/M_12.MES", "a\r\n");
    ioResult = 0;
    TextFile report;
    TextFile messageFile;
    bindFile(report, of("OUT.TXT"));
    createForWriting(report);
    // The sixth byte, past the number's end, would name MAIL2.
    const char number[] = "12xxx2";
    appendMessage(report, messageFile, of("C:\\MSG\\"), TextSpan{number, 2});
    closeFile(report);
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(folder.read("OUT.TXT"), "Viesti\x84 12 ei l\x94ydy !\r\n");
}

} // namespace
