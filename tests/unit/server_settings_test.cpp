/*
 * Checks which lines of init.srv readServerSettings takes for the message and output directories,
 * and how it stops on a file that cannot give both. Each table pairs a file's bytes with the two
 * expected texts, and expectDirectories reads every pair in a fresh folder. The stop tests use
 * EXPECT_STOP, since the reader then ends the program instead of returning.
 */
#include "scratch_folder.h"
#include "server_settings.h"
#include "stop_expectation.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string lines(std::initializer_list<std::string> items)
{
    // Each item gets its CR LF here, so bytes that must stand without a line end are added by the
    // caller.
    std::string file;
    for (const std::string& item : items)
        file += item + "\r\n";
    return file;
}

struct SettingsCase {
    std::string file;
    std::string messageRoot;
    std::string outputDir;
};

template <size_t count>
void expectDirectories(const SettingsCase (&cases)[count])
{
    for (const SettingsCase& c : cases) {
        ScratchFolder folder;
        folder.write("init.srv", c.file);
        TextFile file;
        ServerSettings settings;
        readServerSettings(file, settings);
        EXPECT_EQ(text(settings.messageRoot), c.messageRoot) << c.file;
        EXPECT_EQ(text(settings.outputDir), c.outputDir) << c.file;
    }
}

TEST(ServerSettings, CountedLinesSixAndNineGiveTheTwoDirectories)
{
    // A directory holds at most 70 characters: 69 leave room for the added "\", 70 are kept
    // without one, and 80 are cut to their first 70.
    const std::string long69 = "C:\\" + std::string(66, 'm');
    const std::string long70 = "C:\\" + std::string(67, 'm');
    const std::string long80 = "C:\\" + std::string(77, 'm');
    // Only a "#" in the first column makes a comment, so " #1" counts. In the second case "#a" and
    // "#b" are skipped, and "C:\MSG\" is the sixth counted line though the eighth in the file. A
    // text already ending in "\" or "/" gets no second separator, while an empty line becomes "\"
    // alone.
    const SettingsCase cases[] = {
        {lines({"1", "2", "3", "4", "5", "C:\\MSG", "7", "8", "C:\\OUT\\"}), "C:\\MSG\\", "C:\\OUT\\"},
        {lines({"#a", "1", "2", "#b", "3", "4", "5", "C:\\MSG\\", "#c", "7", "8", "#d", "C:\\OUT", "#e"}),
         "C:\\MSG\\", "C:\\OUT\\"},
        {lines({" #1", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", "", "7", "8", ""}), "\\", "\\"},
        {lines({"1", "2", "3", "4", "5", "C:\\MSG  ", "7", "8", "OUT"}), "C:\\MSG  \\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", long69, "7", "8", long70}), long69 + "\\", long70},
        {lines({"1", "2", "3", "4", "5", long80, "7", "8", long80 + "\\"}), long80.substr(0, 70),
         long80.substr(0, 70)},
        {lines({"1", "2", "3", "4", "5", "MSG", "7", "8"}) + "OUT\x1a" "after", "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}) + "\x1a", "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}) + "unended", "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", "/MSG/", "7", "8", "C:/OUT"}), "/MSG/", "C:/OUT\\"},
    };
    expectDirectories(cases);
}

// An empty line is of the kind of the last non-empty line before it: counted
// after a counted line and at the file's start, passed over after a comment.
TEST(ServerSettings, AnEmptyLineCountsOnlyWhereTheLineBeforeItCounted)
{
    // In the third case the two empties after "1" count as lines two and three, and the one after
    // "MSG" as line seven. In the fourth the two empties follow "#c" and count for nothing.
    const SettingsCase cases[] = {
        {lines({"#heading", "", "1", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"1", "", "", "4", "5", "MSG", "", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"1", "#c", "", "", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"#h", "", "1", "", "3", "#x", "", "", "4", "5", "MSG", "#y", "", "7", "", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "5", "#c", "", "MSG", "7", "8", "#d", "", "OUT"}), "MSG\\", "OUT\\"},
        {lines({" #1", "", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\", "OUT\\"},
        {lines({"1", "2", "3", "4", "#5", "5", "", "7", "8", ""}), "\\", "\\"},
        {lines({"#" + std::string(300, 'c'), "", "1", "2", "3", "4", "5", "MSG", "7", "8", "OUT"}), "MSG\\",
         "OUT\\"},
    };
    expectDirectories(cases);
}

TEST(ServerSettings, AFileEndingBeforeTheNinthCountedLineStopsWithCode100)
{
    // The file with bare LFs is a single line, as only a CR ends one. 0x1A hides the "8" and "OUT"
    // behind it, and empties after a comment add nothing, however many.
    const std::string files[] = {
        "",
        lines({"1", "2", "3", "4", "5", "MSG", "7", "8"}),
        lines({"1", "2", "3", "4", "5", "MSG", "7", "8", "#OUT"}),
        "1\n2\n3\n4\n5\nMSG\n7\n8\nOUT\n",
        lines({"1", "2", "3", "4", "5", "MSG", "7"}) + "\x1a" + lines({"8", "OUT"}),
        lines({"1", "2", "3", "4", "5", "MSG", "7", "8", "#9", "", ""}),
        lines({"#a", "", "", "", "", "", "", "", "", ""}),
    };
    for (const std::string& content : files) {
        ScratchFolder folder;
        folder.write("init.srv", content);
        TextFile file;
        ServerSettings settings;
        SCOPED_TRACE(testing::PrintToString(content));
        // The reader runs in a child process, so its stop does not end the loop.
        EXPECT_STOP(readServerSettings(file, settings), 100);
    }
}

TEST(ServerSettings, AMissingFileStopsWithCodeTwo)
{
    ScratchFolder folder;
    TextFile file;
    ServerSettings settings;
    EXPECT_STOP(readServerSettings(file, settings), 2);
}

} // namespace
