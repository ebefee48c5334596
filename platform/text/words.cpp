#include "words.h"

static bool separates(char character)
{
    return static_cast<uint8_t>(character) <= 32;
}

// Whether a word begins at place: its character does not separate words,
// and the one before it, if any, does.
static bool beginsWord(TextSpan line, uint16_t place)
{
    return !separates(line.bytes[place]) && (place == 0 || separates(line.bytes[place - 1]));
}

TextSpan wordOf(TextSpan line, int n)
{
    int count = 0;
    for (uint16_t place = 0; place < line.length; ++place) {
        if (beginsWord(line, place) && ++count == n) {
            uint16_t end = place;
            while (end < line.length && !separates(line.bytes[end]))
                ++end;
            return TextSpan{line.bytes + place, static_cast<uint16_t>(end - place)};
        }
    }
    return TextSpan{line.bytes + line.length, 0};
}

int countWords(TextSpan line)
{
    int count = 0;
    for (uint16_t place = 0; place < line.length; ++place) {
        if (beginsWord(line, place))
            ++count;
    }
    return count;
}
