// The process side of the host: start-up from argv and the environment.
#ifndef REQSRV_PLATFORM_HOST_HOST_PROCESS_H
#define REQSRV_PLATFORM_HOST_HOST_PROCESS_H

namespace host {

// Records argv as a DOS command tail, the environment as a DOS block, the
// drives, and the signal dispositions in force.
void setUpProcess(int argc, char** argv);

}

#endif
