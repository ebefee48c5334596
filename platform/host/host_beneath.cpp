/*
 * Opens, unlinks, renames, makes and removes what absolute host paths name. An open gives the
 * kernel the whole path in one call; the first ENOSYS sets a flag for the rest of the process, and
 * later opens walk the components themselves. The calls that change a directory split the path at
 * its last slash, open the parent and act on the bare name through its descriptor.
 */
#include "host_beneath.h"
#include "host_name_lookup.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

namespace {

// Set once the kernel has said it has no openat2.
bool noOpenat2;

// The directory of a path's last component, opened, with the component
// left in name; the path is given back whole.
int openParent(char* path, const char** name)
{
    // The path must hold a slash and be writable: "/a/b" is cut to "/a" for the open, then mended.
    // The name points into the caller's buffer.
    char* separator = strrchr(path, '/');
    *name = separator + 1;
    if (separator == path)
        return openOwnDirectory("/", O_PATH | O_DIRECTORY);
    *separator = 0;
    int directory = openOwnDirectory(path, O_PATH | O_DIRECTORY);
    *separator = '/';
    return directory;
}

} // namespace

int openByComponents(const char* path, int flags, mode_t mode)
{
    int directory = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* name = path;
    while (directory >= 0) {
        while (*name == '/')
            ++name;
        const char* end = strchr(name, '/');
        // Nothing but slashes after the name makes it the last component, which alone gets the
        // caller's flags and mode. For "/" the name is empty, and "." opens the root.
        if (end == nullptr || end[strspn(end, "/")] == 0) {
            int descriptor = *name == 0 ? openat(directory, ".", flags, mode) : openat(directory, name, flags | O_NOFOLLOW, mode);
            int error = errno;
            (void)close(directory); // opened for the walk alone, nothing written through it
            errno = error;
            return descriptor;
        }
        size_t length = static_cast<size_t>(end - name);
        char component[NAME_MAX + 1];
        if (length > NAME_MAX) {
            (void)close(directory);
            errno = ENAMETOOLONG;
            return -1;
        }
        memcpy(component, name, length);
        component[length] = 0;
        // Looked up from the descriptor already held, so renaming a directory already passed
        // cannot divert the walk. A failure leaves -1 in next, which ends the loop with this
        // errno.
        int next = openat(directory, component, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        (void)close(directory);
        errno = error;
        directory = next;
        name = end;
    }
    return -1;
}

int openBeneath(const char* path, int flags, mode_t mode)
{
    if (!noOpenat2) {
        open_how how = {};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        // openat2 refuses a stray mode with EINVAL, where open would ignore it.
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS;
        long descriptor = syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
        // Only ENOSYS leads to the walk; a refused link is a final answer.
        if (descriptor >= 0 || errno != ENOSYS)
            return static_cast<int>(descriptor);
        noOpenat2 = true;
    }
    return openByComponents(path, flags | O_CLOEXEC, mode);
}

int unlinkBeneath(char* path)
{
    const char* name;
    int directory = openParent(path, &name);
    if (directory < 0)
        return -1;
    int done = unlinkat(directory, name, 0);
    int error = errno;
    closeOwnDirectory(directory);
    errno = error;
    return done;
}

int makeDirectoryBeneath(char* path)
{
    const char* name;
    int directory = openParent(path, &name);
    if (directory < 0)
        return -1;
    int done = mkdirat(directory, name, 0777);
    int error = errno;
    closeOwnDirectory(directory);
    errno = error;
    return done;
}

int removeDirectoryBeneath(char* path)
{
    const char* name;
    int directory = openParent(path, &name);
    if (directory < 0)
        return -1;
    int done = unlinkat(directory, name, AT_REMOVEDIR);
    int error = errno;
    closeOwnDirectory(directory);
    errno = error;
    return done;
}

int renameBeneath(char* from, char* to)
{
    const char* fromName;
    const char* toName;
    int fromDirectory = openParent(from, &fromName);
    if (fromDirectory < 0)
        return -1;
    int toDirectory = openParent(to, &toName);
    // When the second parent cannot be opened, its errno is kept while the first is closed.
    int done = toDirectory < 0 ? -1 : renameat(fromDirectory, fromName, toDirectory, toName);
    int error = errno;
    closeOwnDirectory(fromDirectory);
    if (toDirectory >= 0)
        closeOwnDirectory(toDirectory);
    errno = error;
    return done;
}

} // namespace host
