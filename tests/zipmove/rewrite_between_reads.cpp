// Preloaded into zipmove: rewrites the file named by REWRITE_FILE once, at
// the moment zipmove goes back to its start after having read from it, so
// that zipmove's second read finds other bytes than its first. REWRITE_MODE
// "change" turns the bytes of the file's middle into others, keeping its
// length; "grow" appends bytes. The file keeps its inode either way.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

typedef ssize_t (*ReadFunction)(int, void*, size_t);
typedef off_t (*SeekFunction)(int, off_t, int);

bool readFromTarget;
bool rewritten;

bool isTarget(int descriptor)
{
    const char* name = getenv("REWRITE_FILE");
    struct stat target;
    struct stat opened;
    if (name == nullptr || stat(name, &target) != 0 || fstat(descriptor, &opened) != 0)
        return false;
    return target.st_dev == opened.st_dev && target.st_ino == opened.st_ino;
}

void rewrite()
{
    rewritten = true;
    const char* name = getenv("REWRITE_FILE");
    const char* mode = getenv("REWRITE_MODE");
    bool grow = mode != nullptr && strcmp(mode, "grow") == 0;
    int descriptor = open(name, grow ? O_WRONLY | O_APPEND : O_WRONLY);
    if (descriptor < 0)
        abort();
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        abort();
    static const char other[] = "rewritten between the two reads";
    size_t length = sizeof other - 1;
    off_t place = grow ? status.st_size : status.st_size / 2;
    ssize_t put = grow ? write(descriptor, other, length) : pwrite(descriptor, other, length, place);
    if (put != static_cast<ssize_t>(length) || close(descriptor) != 0)
        abort();
}

} // namespace

extern "C" ssize_t read(int descriptor, void* bytes, size_t size)
{
    static ReadFunction real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    ssize_t got = real(descriptor, bytes, size);
    if (got > 0 && !readFromTarget && isTarget(descriptor))
        readFromTarget = true;
    return got;
}

static off_t seekAfterRewrite(const char* realName, int descriptor, off_t offset, int whence)
{
    SeekFunction real = reinterpret_cast<SeekFunction>(dlsym(RTLD_NEXT, realName));
    if (offset == 0 && whence == SEEK_SET && readFromTarget && !rewritten && isTarget(descriptor))
        rewrite();
    return real(descriptor, offset, whence);
}

extern "C" off_t lseek(int descriptor, off_t offset, int whence)
{
    return seekAfterRewrite("lseek", descriptor, offset, whence);
}

extern "C" off_t lseek64(int descriptor, off_t offset, int whence)
{
    return seekAfterRewrite("lseek64", descriptor, offset, whence);
}
