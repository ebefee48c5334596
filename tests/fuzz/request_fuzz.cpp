// The request reader over arbitrary request bytes, with the number list then
// used up as the report does it: the tag has at most six characters, all
// plain in a file name, and is the model's; the tokens are the model's split
// of line 2 at spaces (a line cut inside a token loses that token); each
// padded token has at least six characters and keeps the token's digits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "line_model.h"
#include "memory_seam.h"
#include "plain_name.h"
#include "service_request.h"

static TextFile file;
static ServiceRequest request;
static NumberToken token;

static bool readRequest()
{
    if (setjmp(memoryStop) != 0)
        return false;
    readServiceRequest(file, literal("REQ.TXT"), request);
    return true;
}

// Letters, digits, bytes from 128 on, and these marks.
static bool modelPlain(char character)
{
    unsigned char code = static_cast<unsigned char>(character);
    if (code >= 128 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
        return true;
    return std::string("!#$%&'()-@^_`{}~").find(character) != std::string::npos;
}

// From the second place after the first "<" (the second place of the line
// without one), up to a space, at most six characters.
static std::string modelTag(const std::string& line)
{
    size_t angle = line.find('<');
    size_t start = angle == std::string::npos ? 1 : angle + 2;
    if (start >= line.size())
        return std::string();
    size_t end = line.find(' ', start);
    std::string tag = line.substr(start, end == std::string::npos ? std::string::npos : end - start).substr(0, 6);
    for (char& character : tag) {
        if (!modelPlain(character))
            character = '_';
    }
    return tag;
}

// The space-separated tokens of the whole line that end within the bytes
// the reader keeps of it.
static std::vector<std::string> modelTokens(const std::string& whole, size_t kept)
{
    std::vector<std::string> tokens;
    size_t place = 0;
    while (place < whole.size()) {
        if (whole[place] == ' ') {
            ++place;
            continue;
        }
        size_t end = whole.find(' ', place);
        if (end == std::string::npos)
            end = whole.size();
        if (end <= kept)
            tokens.push_back(whole.substr(place, end - place));
        place = end;
    }
    return tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    resetMemoryDisk();
    ioResult = 0;
    setCurrentDirectory(2, "IN");
    putFile("C:\\IN\\REQ.TXT", bytes);
    require(readRequest(), "a request that can be read never stops the program");

    std::vector<ModelLine> lines = modelLines(bytes, 255);
    std::string tag = textOf(request.requesterTag);
    require(tag.size() <= 6, "the tag has at most six characters");
    require(isPlainName(span(request.requesterTag)), "the tag is a plain name");
    requireSame("the tag", modelTag(modelLine(lines, 0).kept), tag);

    ModelLine listLine = modelLine(lines, 1);
    std::vector<std::string> expected = modelTokens(listLine.whole, 255);
    std::vector<std::string> taken;
    do {
        require(taken.size() <= 128, "the list is used up");
        takeNextNumber(request.numberList, token);
        if (token.length == 0) {
            require(request.numberList.length == 0, "an empty token comes only with an empty list");
            continue;
        }
        std::string raw = textOf(token);
        require(raw.find(' ') == std::string::npos, "a token holds no space");
        taken.push_back(raw);
        padMessageNumber(token);
        std::string padded = textOf(token);
        require(padded.size() >= 6, "a padded token has at least six characters");
        std::string zeros(raw.size() < 6 ? 6 - raw.size() : 0, '0');
        requireSame("a padded token", zeros + raw, padded);
    } while (request.numberList.length != 0);

    std::string joinedExpected, joinedTaken;
    for (const std::string& each : expected)
        joinedExpected += each + '|';
    for (const std::string& each : taken)
        joinedTaken += each + '|';
    requireSame("the tokens of line 2, each followed by |", joinedExpected, joinedTaken);
    return 0;
}
