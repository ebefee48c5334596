#include "host_help.h"
#include "seam/target.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The running program's, for the lines the host adds to its help.
const host::ProgramHelp* runningProgram;

} // namespace

namespace host {

void answerHelpOrVersion(int argc, char** argv, const ProgramHelp& program)
{
    runningProgram = &program;
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(program.help, stdout);
        std::fputs(program.host, stdout);
    } else if (std::strcmp(argv[1], "--version") == 0)
        std::printf("%s %s\n", program.name, REQSRV_VERSION);
    else
        return;
    // A full disk or a closed pipe is a failure the caller must see.
    std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_SUCCESS : EXIT_FAILURE);
}

} // namespace host

const char* targetHelpLines()
{
    return runningProgram == nullptr ? "" : runningProgram->host;
}
