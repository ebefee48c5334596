// --help and --version, the host's conventions for a program's own
// options, taken up before the core sees the command line.
#pragma once

namespace host {

struct ProgramHelp {
    const char* name;   // the program's name, as --version shows it
    const char* help;   // the program's own help text, lines ending in '\n'
    const char* host;   // what the host adds to it, the same way
};

// Takes the program as the running one, whose host lines targetHelpLines
// gives. With the single argument --help or --version, writes the help
// (the program's, then the host's lines) or the name and version to
// standard output and ends the process: with 0, or with 1 when the text
// could not be written. Returns in every other case.
void answerHelpOrVersion(int argc, char** argv, const ProgramHelp& program);

} // namespace host
