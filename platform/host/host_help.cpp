#include "host_help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

void answerHelpOrVersion(int argc, char** argv, const ProgramHelp& program)
{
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
