// Runs that take turns. The host starts programs side by side, and two runs
// that write into one output directory would create, erase and pack each
// other's reports; so a run holds an advisory lock on that directory, as
// the host resolves it, whatever directory the run was started in. The
// lock is taken on a descriptor that the packer inherits: the turn lasts
// until the packer has ended too, also when the run itself is killed while
// the packer goes on. The directory exists without being made and leaves
// nothing behind.
#include "seam/dos.h"
#include "host_drives.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace host;

void dosAwaitTurn(const char* directory)
{
    // A directory that cannot be resolved or opened gives no turn; the
    // report's create in it then fails and stops the run before anything
    // is written.
    HostPath turnDirectory;
    if (resolvePath(directory, turnDirectory) != 0)
        return;
    // Without O_CLOEXEC: the packer keeps the descriptor, and with it the
    // lock, for as long as it runs.
    int held = open(turnDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (held < 0)
        return;
    // The descriptor stays open to the end of the process: closing it would
    // end the turn. A file system without locks lets the run go on without
    // one.
    while (flock(held, LOCK_EX) != 0 && errno == EINTR) {
    }
}
