// Whether two DOS names are one file on the host: each is resolved to its
// host path and the two files' device and inode are compared, so that any
// spelling (".\", "..", another case, a link) of one file is the same.
#include "seam/dos.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"

#include <errno.h>
#include <sys/stat.h>

using namespace host;

namespace {

// False in *found when the name names no file.
uint16_t fileStatus(const char* path, HostPath hostPath, struct stat* status, bool* found)
{
    *found = false;
    uint16_t code = resolvePath(path, hostPath);
    if (code == codeFileNotFound || code == codePathNotFound)
        return 0;
    if (code != 0)
        return code;
    if (stat(hostPath, status) == 0) {
        *found = true;
        return 0;
    }
    return errno == ENOENT || errno == ENOTDIR ? 0 : dosErrorOf(errno);
}

} // namespace

uint16_t targetSameFile(const char* first, const char* second, bool* same)
{
    *same = false;
    uint16_t injected;
    if (failureInjected("same file", first, &injected))
        return injected;
    HostPath firstPath;
    HostPath secondPath;
    struct stat firstStatus;
    struct stat secondStatus;
    bool firstFound = false;
    bool secondFound = false;
    if (uint16_t code = fileStatus(first, firstPath, &firstStatus, &firstFound))
        return code;
    if (uint16_t code = fileStatus(second, secondPath, &secondStatus, &secondFound))
        return code;
    *same = firstFound && secondFound && firstStatus.st_dev == secondStatus.st_dev &&
            firstStatus.st_ino == secondStatus.st_ino;
    return 0;
}
