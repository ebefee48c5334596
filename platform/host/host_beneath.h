// Opening a walked host path (host_path_walk.h) so that no link is
// followed on the way: the walk has followed every link itself and found
// the path inside the drives, so a link found now was put there since, and
// the open fails rather than follow it.
#ifndef REQSRV_PLATFORM_HOST_HOST_BENEATH_H
#define REQSRV_PLATFORM_HOST_HOST_BENEATH_H

#include <sys/types.h>

namespace host {

// open(2) of an absolute path, refusing a link at any of its components:
// openat2 with RESOLVE_NO_SYMLINKS where the kernel has it, else one
// component at a time with O_NOFOLLOW. -1 and errno on failure.
int openBeneath(const char* path, int flags, mode_t mode);
// The same one component at a time, as openBeneath does without openat2.
int openByComponents(const char* path, int flags, mode_t mode);

// unlink(2) and rename(2) of entries of walked directories, each directory
// opened as openBeneath does; -1 and errno on failure.
int unlinkBeneath(char* path);
int renameBeneath(char* from, char* to);
// mkdir(2) and rmdir(2) of an entry of a walked directory, in the same way.
int makeDirectoryBeneath(char* path);
int removeDirectoryBeneath(char* path);

}

#endif
