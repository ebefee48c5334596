// The command tail of a host process: its arguments, as DOS keeps a tail.
#ifndef REQSRV_PLATFORM_HOST_HOST_COMMAND_TAIL_H
#define REQSRV_PLATFORM_HOST_HOST_COMMAND_TAIL_H

namespace host {

// Records the arguments after the program's name, one space between two.
void recordCommandTail(int argc, char** argv);

}

#endif
