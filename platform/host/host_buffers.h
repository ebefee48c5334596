// Read-ahead and write-behind for the handles of the host: the program hands
// on 128 bytes at a time, the host passes them on in large blocks. Bytes
// written reach the file at the latest when the handle is closed or the
// process ends, a stop included. Failures come back as -1 with errno set.
#ifndef REQSRV_PLATFORM_HOST_HOST_BUFFERS_H
#define REQSRV_PLATFORM_HOST_HOST_BUFFERS_H

#include <sys/types.h>

namespace host {

ssize_t bufferedRead(int descriptor, void* bytes, size_t size);
ssize_t bufferedWrite(int descriptor, const void* bytes, size_t size);
off_t bufferedSeek(int descriptor, off_t offset, int whence);
// Passes on what is still held, then forgets the handle, before its close.
int releaseHandle(int descriptor);
void flushAllHandles();

}

#endif
