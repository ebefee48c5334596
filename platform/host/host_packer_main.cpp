// The host's main for the packer. A break must not leave a half-made archive
// or its temporary file behind: the packer's own 23h handler takes it up at
// its next file call, where its failure handling puts everything back.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "host_help.h"
#include "host_process.h"
#include "host_turn_command.h"
#include "zipmove_help.h"

namespace {

// The program's own help, and what the host adds to it.
const host::ProgramHelp zipmoveProgram = {
    "zipmove",
    zipmoveHelp,
    TURN_COMMAND_USAGE " runs COMMAND inside the\n"
    "turn on DIRECTORY that the request server and the packer take, and ends\n"
    "with its exit code. Names are DOS names under REQSRV_DRIVES. A file\n"
    "named --help or --version is given as ./--help. See zipmove(1).\n",
};

} // namespace

int main(int argc, char** argv)
{
    host::answerHelpOrVersion(argc, argv, zipmoveProgram);
    if (host::asksForTurnCommand(argc, argv))
        host::runInTurn(argc, argv);
    host::setUpProcess(argc, argv);
    programMain();
}
