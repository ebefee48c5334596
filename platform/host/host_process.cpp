// The start of a host process: what the programs read of it, recorded
// before the core runs.
#include "host_process.h"
#include "host_child_run.h"
#include "host_command_tail.h"
#include "host_drives.h"
#include "host_environment.h"

namespace host {

void setUpProcess(int argc, char** argv)
{
    ignoreWriteSignals();
    setUpDrives();
    recordCommandTail(argc, argv);
    recordEnvironment(argc > 0 ? argv[0] : "");
}

}
