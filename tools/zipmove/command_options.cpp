/*
 * Reads option words from the environment variable first and then from the start of the command
 * tail, both into the same options, so the tail's level replaces the preset one. What follows the
 * leading option words is handed back as a span into the tail's own bytes, not as a copy.
 */
#include "command_options.h"
#include "runtime/environment.h"
#include "text/words.h"

namespace {

BoundedText<255> fromEnvironment;

bool isOptionWord(TextSpan word)
{
    return word.length > 0 && word.bytes[0] == '-';
}

// A lone "-" sets nothing and is no option either.
bool applyOptionWord(TextSpan word, CommandOptions* options)
{
    if (word.length < 2)
        return false;
    // Letters take effect one by one, so "-mx" has already set moveFile when x makes it fail.
    for (uint16_t i = 1; i < word.length; ++i) {
        char letter = word.bytes[i];
        if (letter >= '1' && letter <= '9')
            options->level = static_cast<uint8_t>(letter - '0');
        else if (letter == 'm' || letter == 'M')
            options->moveFile = true;
        else if (letter == 'h' || letter == 'H')
            options->help = true;
        else
            return false;
    }
    return true;
}

} // namespace

bool readCommandOptions(TextSpan tail, CommandOptions* options, TextSpan* operands)
{
    *options = {false, false, defaultLevel};
    environmentValue(literal("ZIPMOVE"), fromEnvironment);
    TextSpan preset = span(fromEnvironment);
    int presetWords = countWords(preset);
    for (int n = 1; n <= presetWords; ++n) {
        TextSpan word = wordOf(preset, n);
        // Unlike the tail, the variable may hold nothing but option words.
        if (!isOptionWord(word) || !applyOptionWord(word, options))
            return false;
    }
    int words = countWords(tail);
    int n = 1;
    for (; n <= words && isOptionWord(wordOf(tail, n)); ++n) {
        if (!applyOptionWord(wordOf(tail, n), options))
            return false;
    }
    if (n > words) {
        *operands = {tail.bytes + tail.length, 0};
        return true;
    }
    // For "-9 -m A.ZIP F.TXT" n stops at 3, and the operands run from "A.ZIP" to the tail's end.
    TextSpan first = wordOf(tail, n);
    *operands = {first.bytes, static_cast<uint16_t>(tail.length - (first.bytes - tail.bytes))};
    return true;
}
