// zipmove's help text, lines ending in '\n': shown by -h on every build
// (with DOS's line ends) and by --help on the host, each time followed by
// the target's own lines (targetHelpLines); its first line is the usage,
// shown alone for a command line of neither form.
#ifndef ZIPMOVE_HELP_H
#define ZIPMOVE_HELP_H

inline constexpr char zipmoveHelp[] =
    "usage: zipmove [-m] [-1 ... -9] [-h] ARCHIVE FILE\n"
    "Puts FILE into the ZIP archive ARCHIVE (\".zip\" added without an\n"
    "extension), deflated, replacing an entry of its name and keeping the\n"
    "archive's other entries.\n"
    "  -m   remove FILE once the archive holds it\n"
    "  -1 ... -8  deflate fast, more work from 1 up (default -6)\n"
    "  -9   the smallest archive; with too little memory, -6\n"
    "  -h   this text\n"
    "Options may be joined (-m9); the variable ZIPMOVE holds options\n"
    "read before the command line (SET ZIPMOVE=-9).\n";

#endif
