/*
 * Checks how a request file becomes a requester tag and a list of message numbers, and how that
 * list is then used up token by token and padded. Line one gives the tag and line two the list.
 * The text steps are tested on plain strings first, then the reading of whole files.
 */
#include "scratch_folder.h"
#include "service_request.h"
#include "stop_expectation.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RequesterTag, IsCollectedFromTwoPlacesAfterTheFirstBracket)
{
    struct Case {
        const char* line;
        const char* tag;
    };
    // Counting from 1, the tag starts two places after the first "<", or at place 2 when there is
    // none: "VIRTANEN MATTI" gives "IRTANE". It ends at a space, at the end of the line or after
    // six characters. Punctuation and tabs become "_", and later brackets do too.
    const Case cases[] = {
        {"MATTI <@ABCDEFGH", "ABCDEF"},
        {"MATTI <@ABC DEF", "ABC"},
        {"MATTI <@AB>", "AB_"},
        {"VIRTANEN MATTI", "IRTANE"},
        {"X Y", ""},
        {"<", ""},
        {"MATTI <x", ""},
        {"MATTI <", ""},
        {"", ""},
        {"A", ""},
        {"<@ ABC", ""},
        {"<@A<B", "A_B"},
        {"<@a.b:c\\", "a_b_c_"},
        {"<@\x84\x94\t*?", "\x84\x94___"},
    };
    for (const Case& c : cases) {
        BoundedText<6> tag;
        collectRequesterTag(of(c.line), tag);
        EXPECT_EQ(text(tag), c.tag) << c.line;
    }
}

std::vector<std::string> tokensOf(const std::string& list)
{
    BoundedText<255> numbers;
    store(numbers, of(list));
    std::vector<std::string> tokens;
    NumberToken token;
    // takeNextNumber removes what it takes from the front of the list. The body runs before the
    // test, so an empty list still yields one empty token.
    do {
        takeNextNumber(numbers, token);
        tokens.push_back(text(token));
    } while (numbers.length != 0);
    return tokens;
}

TEST(NumberList, GivesEveryTokenOnceAndAnEmptyOneOnlyAtTheEnd)
{
    using Tokens = std::vector<std::string>;
    EXPECT_EQ(tokensOf("5 12 123456"), (Tokens{"5", "12", "123456"}));
    // Blanks remain after "12", so one more call is made and gives the empty token. Above, the
    // last token ends the list and none follows.
    EXPECT_EQ(tokensOf("  5   12  "), (Tokens{"5", "12", ""}));
    EXPECT_EQ(tokensOf(""), (Tokens{""}));
    EXPECT_EQ(tokensOf("    "), (Tokens{""}));
    EXPECT_EQ(tokensOf("1\t2 3"), (Tokens{"1\t2", "3"}));
}

TEST(NumberList, PaddingBringsATokenToSixCharactersAndNeverCuts)
{
    const char* cases[][2] = {{"5", "000005"}, {"12", "000012"}, {"123456", "123456"}, {"1234567", "1234567"},
                              {"ab", "0000ab"}};
    for (auto& c : cases) {
        NumberToken token;
        store(token, of(c[0]));
        padMessageNumber(token);
        EXPECT_EQ(text(token), c[1]);
    }
}

struct RequestCase {
    std::string file;
    std::string tag;
    std::string list;
};

TEST(RequestFile, ReadsTheTagFromLineOneAndTheListFromLineTwo)
{
    // A list line keeps 255 bytes, and a number cut by that limit is dropped whole. "12 " and 253
    // digits make 256 bytes, so only "12 " remains. When the first byte dropped is a space, as
    // after the "7" before " 5", the number is complete and stays.
    const RequestCase cases[] = {
        {"MATTI <@ABC\r\n12 7\r\nmore\r\n", "ABC", "12 7"},
        {"", "", ""},
        {"MATTI <@ABC", "ABC", ""},
        {"<@ABC\r\n" + std::string(300, '1') + "\r\n", "ABC", ""},
        {"<@ABC\r\n12 " + std::string(253, '3') + "\r\n", "ABC", "12 "},
        {"<@ABC\r\n12" + std::string(253, ' ') + "7\r\n", "ABC", "12" + std::string(253, ' ')},
        {"<@ABC\r\n12" + std::string(252, ' ') + "7 5\r\n", "ABC", "12" + std::string(252, ' ') + "7"},
        {"<@ABC\r\n12" + std::string(251, ' ') + "75\r\n", "ABC", "12" + std::string(251, ' ') + "75"},
    };
    for (const RequestCase& c : cases) {
        ScratchFolder folder;
        folder.write("REQ.TXT", c.file);
        TextFile file;
        ServiceRequest request;
        readServiceRequest(file, of("REQ.TXT"), request);
        EXPECT_EQ(text(request.requesterTag), c.tag);
        EXPECT_EQ(text(request.numberList), c.list);
    }
}

TEST(RequestFile, AMissingFileStopsTheRunWithCodeTwo)
{
    // The folder stays empty, so the open fails with code 2.
    ScratchFolder folder;
    TextFile file;
    ServiceRequest request;
    EXPECT_STOP(readServiceRequest(file, of("NOREQ.TXT"), request), 2);
}

} // namespace
