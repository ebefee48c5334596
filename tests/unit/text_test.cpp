/*
 * Checks the length-counted text routines and the test for characters that are plain in a name.
 * Literals go in through of() as spans, and results come back through text() as std::string, so a
 * comparison covers the length as well as the bytes. Each test builds its own texts and shares no
 * state with the others.
 */
#include "text/bounded_text.h"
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
    EXPECT_FALSE(store(tag, of("ABCDEFGH")));
    EXPECT_EQ(text(tag), "ABCDEF");
}

TEST(BoundedText, JoiningCutsTheRightHandText)
{
    BoundedText<255> joined;
    // 250 characters leave room for 5 of the 7 on the right, so "bcdef" fits and the result is
    // false.
    std::string left(250, 'a');
    EXPECT_FALSE(join(joined, of(left), of("bcdefgh")));
    EXPECT_EQ(text(joined), left + "bcdef");
    EXPECT_TRUE(join(joined, of("C:\\OUT\\"), of("!-")));
    EXPECT_EQ(text(joined), "C:\\OUT\\!-");
}

TEST(BoundedText, StoringFromAPartOfItselfMovesTheBytes)
{
    BoundedText<255> list;
    store(list, of("12 345 6"));
    // Place 3 is the third character, so six bytes move down by two within one buffer; source and
    // target overlap, and the copy must survive that.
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
    // Place -5 counts as 1 and its count stays 1, giving "a"; place 7 lies past the six characters
    // and gives an empty text.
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
    // Eight characters fill the array and leave no byte for the closing NUL.
    EXPECT_FALSE(copyAsPath(of("12345678"), path, sizeof path));
}

TEST(PlainName, OnlyCharactersWithoutMeaningInANameArePlain)
{
    std::string plain = "AZaz09!#$%&'()-@^_`{}~\x80\xff";
    for (char c : plain)
        EXPECT_TRUE(isPlainNameCharacter(c)) << int(static_cast<unsigned char>(c));
    std::string special = std::string(" .\\/:*?\"<>|+,;=[]\x7f\t", 20) + std::string(1, '\0');
    for (char c : special)
        EXPECT_FALSE(isPlainNameCharacter(c)) << int(static_cast<unsigned char>(c));
}

} // namespace
