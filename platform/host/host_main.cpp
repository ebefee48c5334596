/*
 * Starts the program on the host: the help and version options are answered first, then the
 * process is set up and programMain runs.
 */
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "host_help.h"
#include "host_output_directory.h"
#include "host_process.h"
#include "reqsrv_help.h"

namespace {

// The program's own help, and what the host adds to it.
const host::ProgramHelp reqsrvProgram = {
    "reqsrv",
    reqsrvHelp,
    "REQSRV_DRIVES maps DOS drive letters to host folders, for example\n"
    "REQSRV_DRIVES=C=/srv/bbs. reqsrv --output-directory shows the host folder\n"
    "of INIT.SRV's output directory. A request file named --help, --version or\n"
    "--output-directory is given as ./--help. See reqsrv(1).\n",
};

} // namespace

int main(int argc, char** argv)
{
    // The address of reqsrvProgram is kept for targetHelpLines, so it must outlive this call;
    // "reqsrv --help x" has argc 3 and returns here.
    host::answerHelpOrVersion(argc, argv, reqsrvProgram);
    host::answerOutputDirectory(argc, argv);
    host::setUpProcess(argc, argv);
    programMain();
}
