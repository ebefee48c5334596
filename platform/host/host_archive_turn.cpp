// zipmove's turn on an archive: an advisory lock on the archive's directory,
// which every run that changes an archive there takes, held until the
// process ends. A parent that holds the lock on that directory (the request
// server's run) hands the packer its descriptor: a lock taken on the same
// open directory is granted at once, where a fresh open would wait for the
// parent that waits for the packer. The inherited lock is never given up
// here; it is the parent's turn as well.
#include "seam/dos.h"
#include "host_deferred_break.h"
#include "host_drives.h"
#include "seam/dos_codes.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// The most descriptors looked at when /proc cannot list them.
const long scanLimit = 65536;

bool isDirectory(int descriptor, const struct stat& directory)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) && status.st_dev == directory.st_dev &&
           status.st_ino == directory.st_ino;
}

// An open descriptor of the directory, 3 or above, or -1.
int inheritedDescriptor(const struct stat& directory)
{
    DIR* listing = opendir("/proc/self/fd");
    if (listing != nullptr) {
        int own = dirfd(listing);
        int found = -1;
        while (dirent* entry = readdir(listing)) {
            int descriptor = atoi(entry->d_name);
            if (descriptor >= 3 && descriptor != own && isDirectory(descriptor, directory)) {
                found = descriptor;
                break;
            }
        }
        (void)closedir(listing);
        return found;
    }
    struct rlimit limit;
    long last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(scanLimit)
                    ? static_cast<long>(limit.rlim_cur)
                    : scanLimit;
    for (int descriptor = 3; descriptor < last; ++descriptor)
        if (isDirectory(descriptor, directory))
            return descriptor;
    return -1;
}

// The host path of the directory that holds the archive.
bool archiveDirectory(const char* archive, HostPath directoryPath)
{
    if (resolvePath(archive, directoryPath) != 0)
        return false;
    char* cut = strrchr(directoryPath, '/');
    if (cut == nullptr)
        return false;
    if (cut == directoryPath)
        cut[1] = 0;
    else
        *cut = 0;
    return true;
}

} // namespace

// A directory that cannot be found or opened gives no turn: the archive's
// own open or create then tells whether the run can go on. A break while
// waiting ends the wait; the next file call takes it up.
uint16_t dosAwaitArchiveTurn(const char* archive)
{
    HostPath directoryPath;
    struct stat directory;
    if (!archiveDirectory(archive, directoryPath) || stat(directoryPath, &directory) != 0)
        return codePathNotFound;
    int descriptor = inheritedDescriptor(directory);
    if (descriptor < 0)
        descriptor = open(directoryPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return codePathNotFound;
    // The descriptor stays open to the end: closing it would end the turn.
    while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR && !breakDeferred()) {
    }
    return 0;
}
