// Committing to the disk over POSIX: fsync of a file's own descriptor, and
// of a folder's, opened beneath its drive as every host path is.
#include "seam/dos.h"
#include "host_beneath.h"
#include "host_deferred_break.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

using namespace host;

namespace {

// A descriptor that the file system cannot sync at all (EINVAL, as for a
// pipe) has nothing on a disk to commit; every other failure is one, the
// device's EIO first among them.
uint16_t syncDescriptor(int descriptor)
{
    if (fsync(descriptor) == 0 || errno == EINVAL)
        return 0;
    return dosErrorOf(errno);
}

} // namespace

uint16_t dosCommitFile(DosHandle handle)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("commit", nullptr, &injected))
        return injected;
    return syncDescriptor(handle);
}

uint16_t targetCommitFolder(const char* directory)
{
    if (breakDeferred())
        return dosRefusedAfterBreak;
    uint16_t injected;
    if (failureInjected("commit folder", directory, &injected))
        return injected;
    if (strlen(directory) > targetPathLimit)
        return codePathNotFound;
    HostPath hostPath;
    if (uint16_t code = resolvePath(directory, hostPath))
        return code;
    int descriptor = openBeneath(hostPath, O_RDONLY | O_DIRECTORY, 0);
    if (descriptor < 0)
        return errno == ENOENT ? static_cast<uint16_t>(codePathNotFound) : dosErrorOf(errno);
    uint16_t code = syncDescriptor(descriptor);
    // Opened to be synced alone: nothing was written through it.
    (void)close(descriptor);
    return code;
}
