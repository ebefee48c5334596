// Where REQSRV.EXE is: beside this program, or where the request server
// finds its packer (the current directory, then PATH).
#ifndef REQSRV_SERVEREQ_FIND_SERVER_H
#define REQSRV_SERVEREQ_FIND_SERVER_H

#include "dos_path.h"

// False when there is none.
bool findServer(DosPath& server);

#endif
