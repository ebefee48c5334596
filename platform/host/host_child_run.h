// Running a child program on the host and waiting for its end. A break
// signal that comes meanwhile is passed on to the child, and the wait goes
// on until the child has ended.
#ifndef REQSRV_PLATFORM_HOST_HOST_CHILD_RUN_H
#define REQSRV_PLATFORM_HOST_HOST_CHILD_RUN_H

namespace host {

// SIGXFSZ and SIGPIPE ignored, so that a write past the file-size limit or
// into a pipe that nobody reads fails with its error (EFBIG, EPIPE) and the
// program ends with its own code, tidying up as after any failed write. A
// child starts with the disposition each had before.
void ignoreWriteSignals();

// Gives posix_spawn's error, 0 when the child ran; then *status receives
// its wait status. *broken tells whether a break came while it ran; then
// the break signals stay blocked, so that the caller can end the run as a
// break without another one cutting in.
int runChild(const char* program, char** arguments, bool* broken, int* status);

}

#endif
