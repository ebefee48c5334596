// Runs that take turns. The host starts programs side by side, and two runs
// in one store would erase and pack each other's files; so a run holds an
// advisory lock on its current directory for the whole run. The directory
// exists without being made and leaves nothing behind; the lock goes with
// the process, however it ends. The packer inherits the descriptor, so that
// its own turn on an archive in this directory is the run's.
#include "dos.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

void dosAwaitTurn()
{
    int directory = open(".", O_RDONLY | O_DIRECTORY);
    // A directory that cannot be opened gives no lock; the run's first file
    // operation then tells whether it can be served at all.
    if (directory < 0)
        return;
    // The handle stays open to the end of the process: closing it would end
    // the turn. A file system without locks lets the run go on without one.
    while (flock(directory, LOCK_EX) != 0 && errno == EINTR) {
    }
}
