// The environment of a host process as a DOS environment block.
#ifndef REQSRV_PLATFORM_HOST_HOST_ENVIRONMENT_H
#define REQSRV_PLATFORM_HOST_HOST_ENVIRONMENT_H

namespace host {

// Records the environment as the block the programs read, PATH in its DOS
// form. Ends the process with codeBadEnvironment, a line on standard error
// naming program, when a variable the programs read does not fit.
void recordEnvironment(const char* program);

}

#endif
