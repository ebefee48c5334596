// Read-ahead for the handles of the host: reads of a few bytes at a time
// (the packer's headers) are served from large blocks. Writes go straight to
// the file, so a write's failure is known when the write returns, and what
// the program was told is stored is on the file system. Failures come back
// as -1 with errno set.
#ifndef REQSRV_PLATFORM_HOST_HOST_BUFFERS_H
#define REQSRV_PLATFORM_HOST_HOST_BUFFERS_H

#include <sys/types.h>

namespace host {

ssize_t bufferedRead(int descriptor, void* bytes, size_t size);
ssize_t bufferedWrite(int descriptor, const void* bytes, size_t size);
off_t bufferedSeek(int descriptor, off_t offset, int whence);
// Gives back the read-ahead, then forgets the handle, before its close.
int releaseHandle(int descriptor);
// Gives back the read-ahead of every handle, so that file positions are
// where the program left them.
void flushAllHandles();

}

#endif
