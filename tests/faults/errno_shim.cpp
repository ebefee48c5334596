// A library for LD_PRELOAD that makes a device fail below a folder: every
// stat, lstat, fstatat, statx, open and openat of a path at or below one of
// the folders in REQSRV_SHIM_BELOW (":"-separated absolute host paths), and
// every openat2 and directory listing (getdents64) of one, fails with the
// errno value REQSRV_SHIM_ERRNO (EIO when unset); REQSRV_SHIM_CALLS, a
// ","-separated list of those names, fails only the calls it names.
// Everything else is passed on. The C library's headers are left out on purpose: they declare these
// functions with attributes (fortified wrappers, noexcept) that a
// definition of the same name could not match.
// The functions stat and statx bear the names of their structures, as the
// C library's own do.
#pragma GCC diagnostic ignored "-Wshadow"

#include <dlfcn.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/syscall.h>
#include <sys/types.h>

extern "C" {
int* __errno_location();
ssize_t readlink(const char* path, char* target, size_t size);
char* getcwd(char* buffer, size_t size);
char* getenv(const char* name);
long strtol(const char* text, char** end, int base);
struct stat;
struct statx;
}

namespace {

const int atCurrentDirectory = -100;
const int defaultErrno = 5; // EIO
const size_t pathRoom = 8192;

size_t lengthOf(const char* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// Whether path (length bytes) is folder or lies below it.
bool isAtOrBelow(const char* path, size_t length, const char* folder, size_t folderLength)
{
    if (folderLength == 0 || length < folderLength)
        return false;
    for (size_t i = 0; i < folderLength; ++i) {
        if (path[i] != folder[i])
            return false;
    }
    return length == folderLength || path[folderLength] == '/' || folder[folderLength - 1] == '/';
}

bool failingPath(const char* path, size_t length)
{
    const char* folders = getenv("REQSRV_SHIM_BELOW");
    if (folders == nullptr)
        return false;
    for (const char* start = folders;;) {
        const char* end = start;
        while (*end != 0 && *end != ':')
            ++end;
        if (isAtOrBelow(path, length, start, static_cast<size_t>(end - start)))
            return true;
        if (*end == 0)
            return false;
        start = end + 1;
    }
}

// The absolute path that a name relative to a descriptor stands for.
bool absolutePath(int directory, const char* name, char* path)
{
    size_t length = 0;
    if (name == nullptr || name[0] != '/') {
        if (directory == atCurrentDirectory) {
            if (getcwd(path, pathRoom) == nullptr)
                return false;
            length = lengthOf(path);
        } else {
            char link[64] = "/proc/self/fd/";
            size_t at = lengthOf(link);
            char digits[16];
            size_t count = 0;
            for (unsigned value = static_cast<unsigned>(directory); count == 0 || value != 0; value /= 10)
                digits[count++] = static_cast<char>('0' + value % 10);
            while (count > 0)
                link[at++] = digits[--count];
            link[at] = 0;
            ssize_t got = readlink(link, path, pathRoom - 1);
            if (got < 0)
                return false;
            length = static_cast<size_t>(got);
        }
        if (name == nullptr || name[0] == 0) {
            path[length] = 0;
            return true;
        }
        path[length++] = '/';
    }
    size_t nameLength = lengthOf(name);
    if (length + nameLength >= pathRoom)
        return false;
    for (size_t i = 0; i <= nameLength; ++i)
        path[length + i] = name[i];
    return true;
}

// Whether the call of that name is one to fail.
bool chosen(const char* call)
{
    const char* calls = getenv("REQSRV_SHIM_CALLS");
    if (calls == nullptr)
        return true;
    size_t length = lengthOf(call);
    for (const char* start = calls;;) {
        const char* end = start;
        while (*end != 0 && *end != ',')
            ++end;
        if (static_cast<size_t>(end - start) == length) {
            size_t i = 0;
            while (i < length && start[i] == call[i])
                ++i;
            if (i == length)
                return true;
        }
        if (*end == 0)
            return false;
        start = end + 1;
    }
}

// True, with errno set, when the call on that path is to fail.
bool fails(const char* call, int directory, const char* name)
{
    if (!chosen(call))
        return false;
    char path[pathRoom];
    if (!absolutePath(directory, name, path) || !failingPath(path, lengthOf(path)))
        return false;
    const char* value = getenv("REQSRV_SHIM_ERRNO");
    *__errno_location() = value == nullptr ? defaultErrno : static_cast<int>(strtol(value, nullptr, 10));
    return true;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int stat(const char* path, struct stat* status)
{
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    return fails("stat", atCurrentDirectory, path) ? -1 : real(path, status);
}

int stat64(const char* path, struct stat* status)
{
    static auto real = next<int (*)(const char*, struct stat*)>("stat64");
    return fails("stat64", atCurrentDirectory, path) ? -1 : real(path, status);
}

int lstat(const char* path, struct stat* status)
{
    static auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return fails("lstat", atCurrentDirectory, path) ? -1 : real(path, status);
}

int lstat64(const char* path, struct stat* status)
{
    static auto real = next<int (*)(const char*, struct stat*)>("lstat64");
    return fails("lstat64", atCurrentDirectory, path) ? -1 : real(path, status);
}

int fstatat(int directory, const char* path, struct stat* status, int flags)
{
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return fails("fstatat", directory, path) ? -1 : real(directory, path, status, flags);
}

int fstatat64(int directory, const char* path, struct stat* status, int flags)
{
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat64");
    return fails("fstatat64", directory, path) ? -1 : real(directory, path, status, flags);
}

int statx(int directory, const char* path, int flags, unsigned mask, struct statx* status)
{
    static auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return fails("statx", directory, path) ? -1 : real(directory, path, flags, mask, status);
}

int open(const char* path, int flags, ...)
{
    static auto real = next<int (*)(const char*, int, ...)>("open");
    va_list rest;
    va_start(rest, flags);
    unsigned mode = va_arg(rest, unsigned);
    va_end(rest);
    return fails("open", atCurrentDirectory, path) ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list rest;
    va_start(rest, flags);
    unsigned mode = va_arg(rest, unsigned);
    va_end(rest);
    return fails("open64", atCurrentDirectory, path) ? -1 : real(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    unsigned mode = va_arg(rest, unsigned);
    va_end(rest);
    return fails("openat", directory, path) ? -1 : real(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list rest;
    va_start(rest, flags);
    unsigned mode = va_arg(rest, unsigned);
    va_end(rest);
    return fails("openat64", directory, path) ? -1 : real(directory, path, flags, mode);
}

// The programs call openat2 and getdents64 through syscall().
long syscall(long number, ...)
{
    static auto real = next<long (*)(long, ...)>("syscall");
    va_list rest;
    va_start(rest, number);
    long arguments[6];
    for (long& argument : arguments)
        argument = va_arg(rest, long);
    va_end(rest);
    if (number == SYS_openat2 && fails("openat2", static_cast<int>(arguments[0]), reinterpret_cast<const char*>(arguments[1])))
        return -1;
    if (number == SYS_getdents64 && fails("getdents64", static_cast<int>(arguments[0]), nullptr))
        return -1;
    return real(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}

}
