#include "words.h"

static bool separates(char character)
{
    return static_cast<uint8_t>(character) <= 32;
}

// Moves place over the separators there and then over the word behind
// them; gives where that word begins, which is place when no word is left.
static uint16_t passWord(TextSpan line, uint16_t& place)
{
    while (place < line.length && separates(line.bytes[place]))
        ++place;
    uint16_t start = place;
    while (place < line.length && !separates(line.bytes[place]))
        ++place;
    return start;
}

TextSpan wordOf(TextSpan line, int n)
{
    uint16_t place = 0;
    for (int count = 1;; ++count) {
        uint16_t start = passWord(line, place);
        if (place == start || count == n)
            return TextSpan{line.bytes + start, static_cast<uint16_t>(place - start)};
    }
}

int countWords(TextSpan line)
{
    uint16_t place = 0;
    int count = 0;
    for (;; ++count) {
        uint16_t start = passWord(line, place);
        if (place == start)
            return count;
    }
}
