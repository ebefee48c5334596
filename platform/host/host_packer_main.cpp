// The host's main for the packer. A break must not leave a half-made archive
// or its temporary file behind, so it is taken up at the packer's next file
// call, where the packer's own failure handling puts everything back.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "host_deferred_break.h"
#include "host_help.h"
#include "host_process.h"
#include "host_turn_command.h"

namespace {

const host::ProgramHelp zipmoveHelp = {
    "zipmove",
    "usage: zipmove [-m] ARCHIVE FILE\n"
    "       zipmove --turn DIRECTORY COMMAND [ARGUMENT...]\n"
    "Puts FILE into the ZIP archive ARCHIVE (.zip is added to a name without\n"
    "extension), deflated, keeping the archive's other entries; with -m,\n"
    "removes FILE once it is in. Names are DOS names under REQSRV_DRIVES.\n"
    "With --turn, runs COMMAND inside the turn on DIRECTORY that the request\n"
    "server and the packer take, and ends with its exit code.\n"
    "A file named --help or --version is given as ./--help. See zipmove(1).\n",
};

} // namespace

int main(int argc, char** argv)
{
    host::answerHelpOrVersion(argc, argv, zipmoveHelp);
    if (host::asksForTurnCommand(argc, argv))
        host::runInTurn(argc, argv);
    host::setUpProcess(argc, argv);
    host::deferBreaks();
    programMain();
}
