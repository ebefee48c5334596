#include "words.h"

static bool separates(char character)
{
    return static_cast<uint8_t>(character) <= 32;
}

TextSpan wordOf(TextSpan line, int n)
{
    uint16_t place = 0;
    for (int count = 1;; ++count) {
        while (place < line.length && separates(line.bytes[place]))
            ++place;
        uint16_t start = place;
        while (place < line.length && !separates(line.bytes[place]))
            ++place;
        if (place == start || count == n)
            return TextSpan{line.bytes + start, static_cast<uint16_t>(place - start)};
    }
}

int countWords(TextSpan line)
{
    int count = 0;
    for (uint16_t place = 0; place < line.length; ++place) {
        bool startsWord = !separates(line.bytes[place]) && (place == 0 || separates(line.bytes[place - 1]));
        if (startsWord)
            ++count;
    }
    return count;
}
