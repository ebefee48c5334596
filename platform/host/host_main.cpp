#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "host_help.h"
#include "host_output_directory.h"
#include "host_process.h"

namespace {

const host::ProgramHelp reqsrvHelp = {
    "reqsrv",
    "usage: reqsrv REQUEST-FILE\n"
    "Serves one request for messages from a DOS message store: copies each\n"
    "message the request file asks for into a report, has PKZIP.EXE pack it\n"
    "and erases the request. Start it in the folder that holds INIT.SRV, with\n"
    "REQSRV_DRIVES mapping DOS drive letters to host folders, for example\n"
    "REQSRV_DRIVES=C=/srv/bbs. reqsrv --output-directory shows the host folder\n"
    "of INIT.SRV's output directory. A request file named --help, --version or\n"
    "--output-directory is given as ./--help. See reqsrv(1).\n",
};

} // namespace

int main(int argc, char** argv)
{
    host::answerHelpOrVersion(argc, argv, reqsrvHelp);
    host::answerOutputDirectory(argc, argv);
    host::setUpProcess(argc, argv);
    programMain();
}
