#include "runtime/line_copy.h"
#include "scratch_folder.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// What one copy of the first block of bytes wrote, and where it stopped.
struct CopyOutcome {
    std::string written;
    uint16_t stop;
};

CopyOutcome copyOnce(const std::string& bytes, bool oneByOne)
{
    ScratchFolder folder;
    folder.write("IN.TXT", bytes);
    ioResult = 0;
    TextFile from;
    TextFile to;
    bindFile(from, of("IN.TXT"));
    openForReading(from);
    // The first read fills the buffer; the copy then works on it.
    (void)atEndOfFile(from);
    bindFile(to, of("OUT.TXT"));
    createForWriting(to);
    if (oneByOne)
        copyWholeLinesOneByOne(from, to, of("R:"), 255);
    else
        copyWholeLines(from, to, of("R:"), 255);
    uint16_t stop = from.position;
    closeFile(to);
    closeFile(from);
    EXPECT_EQ(ioResult, 0);
    return {folder.read("OUT.TXT"), stop};
}

// A buffer of lines whose ends fall anywhere in the 64-byte chunks: CR LF
// mostly, and now and then a line too long, a lone CR, an LF alone, an
// "R:" line, a 0x1A or a CR LF cut by the buffer's end.
std::string randomLines(std::mt19937& random, size_t size)
{
    std::string bytes;
    while (bytes.size() < size) {
        unsigned kind = random() % 40;
        size_t length = kind == 0 ? 250 + random() % 10 : random() % (kind < 20 ? 8 : 90);
        std::string line = kind == 1 ? "R:" : "";
        while (line.size() < length)
            line += static_cast<char>('a' + random() % 26);
        bytes += line;
        bytes += kind == 2 ? "\r" : kind == 3 ? "\n" : kind == 4 && random() % 8 == 0 ? "\x1a" : "\r\n";
    }
    bytes.resize(size);
    return bytes;
}

TEST(LineCopy, TheVectorSearchAndTheSearchForEachLineGiveTheSameBytes)
{
    unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        // Within one buffer, or past it: the copy stops at its end.
        size_t size = round % 4 == 0 ? textBufferSize + 100 : 64 + random() % (textBufferSize - 64);
        std::string bytes = randomLines(random, size);
        CopyOutcome byChunks = copyOnce(bytes, false);
        CopyOutcome byLines = copyOnce(bytes, true);
        ASSERT_EQ(byChunks.stop, byLines.stop) << "seed " << seed << ", round " << round;
        ASSERT_TRUE(byChunks.written == byLines.written) << "seed " << seed << ", round " << round;
        // What it copied is the buffer up to where it stopped, but its
        // "R:" lines.
        std::string kept;
        for (size_t at = 0; at < byLines.stop;) {
            size_t end = bytes.find("\r\n", at) + 2;
            if (bytes.compare(at, 2, "R:") != 0)
                kept += bytes.substr(at, end - at);
            at = end;
        }
        ASSERT_TRUE(kept == byLines.written) << "seed " << seed << ", round " << round;
    }
}

} // namespace
