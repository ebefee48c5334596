/*
 * Pins down the edges of the text and path helpers: what is cut, what is refused, and how places
 * are counted. The bounded text tests go from storing and joining to parts, searches and
 * NUL-terminated copies. The path tests run one table against two sets of limits, so the rules for
 * DOS are checked in a host build too. The last test sorts single characters into plain and
 * special ones.
 */
#include "text/bounded_text.h"
#include "text/path_parts.h"
#include "plain_name.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedText, StoringKeepsTheFirstCharactersUpToTheCapacity)
{
    BoundedText<6> tag;
    EXPECT_TRUE(store(tag, of("ABC")));
    EXPECT_EQ(text(tag), "ABC");
    // False reports the cut, yet the text that fits is stored and replaces the "ABC" from before.
    EXPECT_FALSE(store(tag, of("ABCDEFGH")));
    EXPECT_EQ(text(tag), "ABCDEF");
}

TEST(BoundedText, JoiningCutsTheRightHandText)
{
    BoundedText<255> joined;
    std::string left(250, 'a');
    // After the 250 characters on the left only 5 of the 7 on the right fit into 255.
    EXPECT_FALSE(join(joined, of(left), of("bcdefgh")));
    EXPECT_EQ(text(joined), left + "bcdef");
    EXPECT_TRUE(join(joined, of("C:\\OUT\\"), of("!-")));
    EXPECT_EQ(text(joined), "C:\\OUT\\!-");
}

TEST(BoundedText, StoringFromAPartOfItselfMovesTheBytes)
{
    BoundedText<255> list;
    store(list, of("12 345 6"));
    // The source lies inside the destination, so bytes must move down over their own old places
    // without being overwritten before they are read. Place 3 is the first space, and the count of
    // 255 shrinks to the six characters left.
    store(list, part(span(list), 3, 255));
    EXPECT_EQ(text(list), " 345 6");
}

TEST(BoundedText, PartClampsItsPlaceAndCount)
{
    struct Case {
        int place;
        int count;
        const char* expected;
    };
    // Places count from one. A place below one is taken as one without shortening the count, so 0
    // with 2 gives "ab". A place past the end, or a count of zero or less, gives the empty text.
    const Case cases[] = {
        {1, 3, "abc"}, {0, 2, "ab"}, {-5, 1, "a"}, {4, 10, "def"},
        {6, 1, "f"}, {7, 1, ""}, {2, 0, ""}, {2, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(part(of("abcdef"), c.place, c.count)), c.expected) << c.place << "," << c.count;
}

TEST(BoundedText, FindGivesTheFirstPlaceFromOne)
{
    EXPECT_EQ(findText(of("a<b<c"), of("<")), 2);
    EXPECT_EQ(findText(of("abc"), of("c")), 3);
    // 0 can mean "not found" because a match is at place 1 or later.
    EXPECT_EQ(findText(of("abc"), of("x")), 0);
    EXPECT_EQ(findText(of(""), of("x")), 0);
    EXPECT_EQ(findText(of("abab"), of("bab")), 2);
}

TEST(BoundedText, APathCopyRefusesANulAndWhatDoesNotFit)
{
    char path[8];
    EXPECT_TRUE(copyAsPath(of("C:\\A"), path, sizeof path));
    EXPECT_STREQ(path, "C:\\A");
    EXPECT_FALSE(copyAsPath(of(std::string("A\0B", 3)), path, sizeof path));
    // Eight characters would fill the array and leave no byte for the NUL.
    EXPECT_FALSE(copyAsPath(of("12345678"), path, sizeof path));
}

// DOS's limits and the host's, as the two builds set them.
const PathLimits dosLimits = {79, 8, 3};
const PathLimits hostLimits = {255, 255, 255};

TEST(PathParts, EveryPartOfAPathIsCheckedWholeAgainstTheTarget)
{
    // Eight folders of eight letters and a name of four: 79 characters.
    std::string deep79 = "C:";
    for (int i = 0; i < 8; ++i)
        deep79 += "\\DIRECTRY";
    // "C:" and eight times nine characters make 74, and these five bring it to 79. The "A" added
    // in the table makes the extension "BCA", still three long, so that path fails on DOS by its
    // total length alone.
    deep79 += "\\A.BC";
    ASSERT_EQ(deep79.size(), 79u);
    struct Case {
        std::string path;
        bool onDos;
        bool onHost;
    } cases[] = {
        {"C:\\OUT\\!-ABC", true, true},
        {"C:\\OUTPUTDI\\!-ABC", true, true},
        // A folder in the middle, not only the last part.
        {"C:\\OUTPUTDIR1\\!-ABC", false, true},
        {"C:\\OUTPUTDIR1\\", false, true},
        {"C:\\MESSAGES1\\mail2\\M_000012.MES", false, true},
        {"HHHH!-MATTI", false, true},
        {"REQ.TXT", true, true},
        {"REQ.TXTX", false, true},
        {"D1234567.ABC\\X", true, true},
        // Two dots in one part.
        {"REQ.A.TXT", false, true},
        {"C:\\MSG.A.B\\M.MES", false, true},
        {"C:\\A..B", false, true},
        {"...", false, true},
        {".", true, true},
        {"..\\..\\X.MES", true, true},
        {"C:\\A\\.\\B", true, true},
        {"A.", true, true},
        // An empty part where one is needed; the root and a last separator are none.
        {"C:\\OUT\\\\!-ABC", false, false},
        {"\\\\SERVER\\SHARE", false, false},
        {"C:/OUT//X", false, false},
        {"C:\\", true, true},
        {"\\", true, true},
        {"C:", true, true},
        {"C:X", true, true},
        {"/MSG/", true, true},
        {"", true, true},
        // Spaces at the end of a part are no part of it; spaces alone name nothing.
        {"C:\\MSG \\mail2\\M_000012.MES", true, true},
        {"C:\\OUTPUTDI \\!-ABC", true, true},
        {"C:\\OUTPUTDIR \\!-ABC", false, true},
        {"C:\\OUT\\ \\!-ABC", false, false},
        {"C:\\OUT\\   ", false, false},
        {" \\X", false, false},
        // The whole path against the target's limit.
        {deep79, true, true},
        {deep79 + "A", false, true},
        {"C:\\" + std::string(252, 'A'), false, true},
        {"C:\\" + std::string(253, 'A'), false, false},
    };
    // Each path meets both sets of limits. A path refused by both is malformed or too long for
    // either; one refused only on DOS would pass with longer names allowed.
    for (const Case& c : cases) {
        EXPECT_EQ(pathFormsWholeWithin(of(c.path), dosLimits), c.onDos) << "on DOS: \"" << c.path << "\"";
        EXPECT_EQ(pathFormsWholeWithin(of(c.path), hostLimits), c.onHost) << "on the host: \"" << c.path << "\"";
    }
    // The build's own target is the host.
    EXPECT_TRUE(pathFormsWhole(of("C:\\OUTPUTDIR1\\REQ.TXTX")));
    EXPECT_FALSE(pathFormsWhole(of("C:\\OUT\\ \\!-ABC")));
}

TEST(PlainName, OnlyCharactersWithoutMeaningInANameArePlain)
{
    // The bytes 0x80 and 0xFF are negative where char is signed, and must still come out as plain.
    std::string plain = "AZaz09!#$%&'()-@^_`{}~\x80\xff";
    for (char c : plain)
        EXPECT_TRUE(isPlainNameCharacter(c)) << int(static_cast<unsigned char>(c));
    // The explicit length and the added character bring NUL into the string, which a bare literal
    // would end before.
    std::string special = std::string(" .\\/:*?\"<>|+,;=[]\x7f\t", 20) + std::string(1, '\0');
    for (char c : special)
        EXPECT_FALSE(isPlainNameCharacter(c)) << int(static_cast<unsigned char>(c));
}

} // namespace
