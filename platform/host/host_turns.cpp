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
#include "seam/dos_codes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace host;

namespace {

// The descriptor that holds this process's own turn, or -1.
int heldTurn = -1;

} // namespace

uint16_t dosAwaitTurn(const char* directory)
{
    // A directory that cannot be resolved or opened gives no turn; the
    // report's create in it then fails and stops the run before anything
    // is written.
    HostPath turnDirectory;
    if (uint16_t code = resolvePath(directory, turnDirectory))
        return code;
    // Without O_CLOEXEC: the packer keeps the descriptor, and with it the
    // lock, for as long as it runs.
    int held = open(turnDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (held < 0)
        return codePathNotFound;
    // The descriptor stays open to the end of the process: closing it would
    // end the turn. A file system without locks lets the run go on without
    // one.
    while (flock(held, LOCK_EX) != 0 && errno == EINTR) {
    }
    heldTurn = held;
    return 0;
}

// Closing the descriptor ends this process's hold; a packer that still runs
// with its copy keeps the lock until it ends.
void dosEndTurn()
{
    if (heldTurn < 0)
        return;
    (void)close(heldTurn);
    heldTurn = -1;
}
