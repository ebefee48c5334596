// DOS drive letters over host directories. REQSRV_DRIVES maps letters to
// directories ("C=/srv/bbs;D=/mnt/d"); without it C: is the host's root.
// A DOS path resolves component by component beneath its drive's
// directory, as host_path_walk.h does. Every path lives in a fixed-size
// array: nothing here allocates.
#ifndef REQSRV_PLATFORM_HOST_HOST_DRIVES_H
#define REQSRV_PLATFORM_HOST_HOST_DRIVES_H

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

namespace host {

// Room for any host path, its NUL included.
const size_t hostPathCapacity = PATH_MAX;
typedef char HostPath[hostPathCapacity];

// Reads the drive map. A map that is not a ";"-separated list of
// "letter=directory" entries, that names a letter twice, a directory that
// is not absolute or one that does not exist ends the program at once with
// a line on standard error naming the entry and exit code 15 (invalid
// drive), before anything else is looked at; a directory whose device
// fails, with that device failure's code.
void setUpDrives();
// The drive that holds the current directory (0 is A), or -1 when no mapped
// drive holds it or its DOS name cannot be given whole (which a line on
// standard error then says): then every path without a drive of its own
// fails with 3.
int currentDrive();
bool driveMapped(int drive);
// The current directory of a drive in DOS form, without a leading "\", into
// directory; false when it does not fit in capacity bytes with its NUL.
bool currentDirectory(int drive, char* directory, size_t capacity);

// What a resolved path ends in: whether its last component names an entry
// (and that entry's lstat status) or not, and then whether the folder could
// not be listed, so that the name may exist in another case.
struct PathEnd {
    bool exists;
    bool unlisted;
    struct stat status;
};

// The host path for a DOS path, resolved beneath the drives: no ".." and
// no link in it, each link on the way followed only where its target stays
// inside a mapped drive. Gives 0, or 3 when the drive is not mapped, a
// directory of the path is missing or leaves the drives, or the host path
// would not fit; 2 when the file itself is a link that leaves the drives;
// 5 when a folder on the way cannot be listed and the name may exist in
// another case; the failure's code when the device or the host failed on
// the way.
// The last component may be missing.
uint16_t resolvePath(const char* dosPath, HostPath hostPath);
// What becomes of a last component that is a link: kept (the link itself is
// the entry, as for what is created, erased or renamed), followed as every
// other link, or followed also out of the drives when it names a program
// (a DOS program's name, .EXE or .COM, and an executable file), as the
// packer may be installed.
enum class LastLink : uint8_t { keep, follow, followToProgram };

// The same, with what the path ends in.
uint16_t resolveHostPath(const char* dosPath, LastLink lastLink, HostPath hostPath, PathEnd* end);

// The drive whose directory holds a canonical host path, the longest match
// winning; -1 when none does. Its directory is the path's first
// driveRootLength(drive) bytes.
int driveHolding(const char* path, size_t length);
size_t driveRootLength(int drive);
// The drive's directory in canonical form, empty for the host's root.
const char* driveRoot(int drive);

// The canonical form of a path (length bytes) into form, empty for the
// host's root; the path itself when it has none. Gives its length, or -1
// when the path does not fit.
long canonicalForm(const char* path, size_t length, HostPath form);

// Appends "/" and a name to a path of the given capacity; false when it
// does not fit with its NUL.
bool appendComponent(char* path, size_t& length, size_t capacity, const char* name, size_t nameLength);
// The components of a host path below a root, each as "/" and a name,
// empty ones left out, appended to out; false also for a name that ends in
// a space, which DOS cannot name.
bool addHostComponents(const char* path, size_t length, char* out, size_t& outLength, size_t capacity);

}

#endif
