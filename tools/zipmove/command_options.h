// zipmove's options, as a zip user writes them: words of letters after a
// "-" ahead of the archive ("-m", "-9", "-m9", "-9 -m"), each letter one
// option, in either case; the last level given wins. The environment
// variable ZIPMOVE holds options too, read before the command line.
#ifndef ZIPMOVE_COMMAND_OPTIONS_H
#define ZIPMOVE_COMMAND_OPTIONS_H

#include "text/bounded_text.h"

// Levels 1 to 8 deflate fast (more work from 1 up), 9 the smallest.
const uint8_t defaultLevel = 6;
const uint8_t smallestLevel = 9;

struct CommandOptions {
    bool moveFile;
    bool help;
    uint8_t level;
};

// The options of ZIPMOVE, then the tail's leading option words; *operands
// is the rest of the tail. False when a word of ZIPMOVE is no option, or
// a leading word of the tail starts with "-" and holds an unknown letter.
bool readCommandOptions(TextSpan tail, CommandOptions* options, TextSpan* operands);

#endif
