#include "runtime/folder_commit.h"
#include "runtime/program_stop.h"
#include "scratch_folder.h"
#include "runtime/text_file.h"
#include "stop_expectation.h"
#include "text_helpers.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts with no failure recorded and leaves none behind.
class TextFileTest : public testing::Test {
protected:
    void SetUp() override { ioResult = 0; }
    void TearDown() override { ioResult = 0; }

    // The code the operations so far left, cleared for the next one.
    static uint16_t takeIoResult()
    {
        uint16_t code = ioResult;
        ioResult = 0;
        return code;
    }
};

// Every line up to the end of the data, as readLine and atEndOfFile give them.
std::vector<std::string> linesOf(const std::string& bytes)
{
    ScratchFolder folder;
    folder.write("FILE.TXT", bytes);
    TextFile file;
    bindFile(file, of("FILE.TXT"));
    openForReading(file);
    std::vector<std::string> lines;
    BoundedText<255> line;
    while (!atEndOfFile(file) && lines.size() < 10000) {
        readLine(file, line);
        lines.emplace_back(line.bytes, line.length);
    }
    readLine(file, line);
    EXPECT_EQ(line.length, 0) << "a read at the end gives the empty line";
    closeFile(file);
    EXPECT_EQ(ioResult, 0);
    return lines;
}

TEST_F(TextFileTest, LinesEndAtCarriageReturnsAndAtOneLineFeedAfterThem)
{
    using Lines = std::vector<std::string>;
    const std::string line255(255, 'x');
    EXPECT_EQ(linesOf(""), Lines{});
    EXPECT_EQ(linesOf("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(linesOf("a\rb\r\n\nc"), (Lines{"a", "b", "\nc"}));
    EXPECT_EQ(linesOf("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(linesOf("a\nb\nc\n"), (Lines{"a\nb\nc\n"}));
    EXPECT_EQ(linesOf("a\r\n\x1a"), (Lines{"a"}));
    EXPECT_EQ(linesOf("ab\x1a" "cd\r\nef"), (Lines{"ab"}));
    EXPECT_EQ(linesOf(line255 + "\r\nnext"), (Lines{line255, "next"}));
    EXPECT_EQ(linesOf(std::string(300, 'y') + "\r\nnext\r\n"), (Lines{std::string(255, 'y'), "next"}));
    EXPECT_EQ(linesOf(std::string(300, 'y') + "\x1a" "z\r\n"), (Lines{std::string(255, 'y')}));
    // Lines across the blocks, CR LF split between two of them too.
    std::string many;
    Lines expected;
    for (int i = 0; many.size() < 2 * textBufferSize + 300; ++i) {
        expected.push_back(std::string(i % 7 == 6 ? 255 : i % 7, 'a' + i % 26));
        many += expected.back() + "\r\n";
    }
    EXPECT_EQ(linesOf(many), expected);
}

// The rest of a line beyond the capacity is passed over a block at a time:
// where it ends must not depend on where the blocks end.
TEST_F(TextFileTest, TheRestOfALongLineEndsWhereverTheBlocksEnd)
{
    using Lines = std::vector<std::string>;
    const size_t block = textBufferSize;
    const std::string kept(255, 'x');
    auto longLine = [](size_t length) { return std::string(length, 'x'); };
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        // The CR last in its block, its LF first in the next.
        {longLine(block - 1) + "\r\nnext\r\n", {kept, "next"}},
        // The CR LF last in the block, or the CR first in the next.
        {longLine(block - 2) + "\r\nnext", {kept, "next"}},
        {longLine(block) + "\r\nnext", {kept, "next"}},
        // A lone CR last in its block, and one inside the rest.
        {longLine(block - 1) + "\rnext", {kept, "next"}},
        {longLine(300) + "\r\n\nnext\r\n", {kept, "\nnext"}},
        // A rest over more than two blocks.
        {longLine(2 * block + 7) + "\r\nnext", {kept, "next"}},
        // The end of the data with no CR, at a block's end or within one.
        {longLine(block), {kept}},
        {longLine(block + 10), {kept}},
        {longLine(256), {kept}},
        // 0x1A in the rest ends the data, in a later block or first in one.
        {longLine(block + 5) + "\x1a" "z\r\nw", {kept}},
        {longLine(block) + "\x1a" "z\r\nw", {kept}},
        {longLine(block - 1) + "\r\x1a" "z", {kept}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes.size() << " bytes";
}

TEST_F(TextFileTest, WritesGoOutWholeThroughCloseAndTruncateAnOldFile)
{
    ScratchFolder folder;
    folder.write("OUT.TXT", std::string(1000, 'o'));
    TextFile file;
    bindFile(file, of("OUT.TXT"));
    createForWriting(file);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        std::string text = "line " + std::to_string(i);
        writeText(file, of(text));
        endLine(file);
        expected += text + "\r\n";
    }
    closeFile(file);
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(folder.read("OUT.TXT"), expected);
}

// Writes the texts, then stops the program as a failed check would.
void stopAfterWriting(const std::vector<std::string>& texts)
{
    TextFile file;
    bindFile(file, of("OUT.TXT"));
    createForWriting(file);
    for (const std::string& text : texts)
        writeText(file, of(text));
    raiseIoFailure(101);
    stopOnIoFailure();
}

TEST_F(TextFileTest, AStopLeavesOnlyTheWholeBlocksAlreadyWritten)
{
    const std::string block(textBufferSize, 'r');
    struct Case {
        std::vector<std::string> texts;
        std::string left;
    };
    const Case cases[] = {
        {{block, block, std::string(textBufferSize / 2, 'r')}, block + block},
        // A buffer that is exactly full is already on its way.
        {{block, block}, block + block},
        {{block.substr(1), "rr", block.substr(1)}, block + block},
        {{std::string(textBufferSize - 2, 'r'), "\r\n"}, std::string(textBufferSize - 2, 'r') + "\r\n"},
        {{std::string(textBufferSize - 1, 'r')}, ""},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        EXPECT_STOP(stopAfterWriting(c.texts), 101);
        std::string left = folder.read("OUT.TXT");
        EXPECT_TRUE(left == c.left) << c.texts.size() << " texts left " << left.size() << " bytes, wanted "
                                    << c.left.size();
    }
}

TEST_F(TextFileTest, TheStopReportsCodeAndPlaceOnStandardOutput)
{
    ScratchFolder folder;
    EXPECT_STOP(
        {
            TextFile file;
            bindFile(file, of("MISSING.TXT"));
            openForReading(file);
            stopOnIoFailure();
        },
        2);
}

TEST_F(TextFileTest, FailuresGiveDosCodes)
{
    ScratchFolder folder;
    folder.write("RO.TXT", "x");
    chmod((folder.path() + "/RO.TXT").c_str(), 0444);
    folder.makeDirectory("DIR");
    struct Case {
        std::string name;
        bool create;
        uint16_t code;
    };
    const Case cases[] = {
        {"NONE.TXT", false, 2},
        {"NODIR\\NONE.TXT", false, 3},
        {"NODIR\\NONE.TXT", true, 3},
        {"RO.TXT", true, 5},
        {"DIR", false, 5},
        {"DIR", true, 5},
        {"Q:\\NONE.TXT", false, 3},
        {std::string(256, 'n'), true, 3},
        {std::string("A\0B", 3), true, 3},
    };
    for (const Case& c : cases) {
        TextFile file;
        bindFile(file, of(c.name));
        if (c.create)
            createForWriting(file);
        else
            openForReading(file);
        EXPECT_EQ(takeIoResult(), c.code) << c.name;
        EXPECT_EQ(file.state, fileClosed);
    }
    TextFile file;
    bindFile(file, of("RO.TXT"));
    eraseFile(file);
    EXPECT_EQ(ioResult, 5);
}

TEST_F(TextFileTest, WritesAfterAFailureDoNothing)
{
    ScratchFolder folder;
    TextFile file;
    bindFile(file, of("OUT.TXT"));
    createForWriting(file);
    writeText(file, of("before"));
    raiseIoFailure(101);
    writeText(file, of("after"));
    endLine(file);
    EXPECT_EQ(takeIoResult(), 101);
    closeFile(file);
    EXPECT_EQ(folder.read("OUT.TXT"), "before");
}

TEST_F(TextFileTest, ACommitHandsOnTheBufferAndNeedsAnOpenFile)
{
    ScratchFolder folder;
    TextFile file;
    bindFile(file, of("OUT.TXT"));
    createForWriting(file);
    writeText(file, of("held in the buffer"));
    EXPECT_EQ(folder.read("OUT.TXT"), "");
    commitFile(file);
    EXPECT_EQ(takeIoResult(), 0);
    EXPECT_EQ(folder.read("OUT.TXT"), "held in the buffer");
    writeText(file, of(", then more"));
    closeFile(file);
    EXPECT_EQ(takeIoResult(), 0);
    EXPECT_EQ(folder.read("OUT.TXT"), "held in the buffer, then more");
    commitFile(file);
    EXPECT_EQ(takeIoResult(), 103);
    openForReading(file);
    commitFile(file);
    EXPECT_EQ(takeIoResult(), 0);
    closeFile(file);
}

// The folder committed is the one the name stands in, and a folder that is
// not there, or a name that cannot be a path, is a failure, never another
// folder committed in its place.
TEST_F(TextFileTest, AFolderCommitTakesTheNamesOwnFolder)
{
    ScratchFolder folder;
    folder.makeDirectory("DIR");
    folder.write("FILE.TXT", "x");
    struct Case {
        std::string name;
        uint16_t code;
    };
    const Case cases[] = {
        {"DIR\\!-ABC", 0},
        {"DIR/!-ABC", 0},
        {"C:\\DIR\\", 0},
        {"!-ABC", 0},
        {"C:!-ABC", 0},
        {"NODIR\\!-ABC", 3},
        {"DIR\\NODIR\\!-ABC", 3},
        {"FILE.TXT\\!-ABC", 3},
        {"Q:\\!-ABC", 3},
        {std::string(300, 'n') + "\\!-ABC", 3},
        {std::string("A\0B\\!-ABC", 9), 3},
    };
    for (const Case& c : cases) {
        commitFolderOf(of(c.name));
        EXPECT_EQ(takeIoResult(), c.code) << c.name;
    }
}

} // namespace
