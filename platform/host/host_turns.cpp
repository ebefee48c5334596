// The host's side of the turn (runtime/turn.cpp): who a holder is, the
// token handed down in the environment, and a lock beside the directory
// !TURN for the runs on this machine. The lock is an advisory lock
// (flock(2)) on the directory that the turn is in, taken on a descriptor
// that the programs a run starts inherit: it lasts until they have ended
// too, also when the run itself is killed while its packer goes on, and a
// run that waits for it sleeps until it is free. A program started inside
// a turn finds its ancestor's descriptor of the directory, whatever number
// it came on, and takes the lock on it, which is granted at once.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "seam/target.h"
#include "host_deferred_break.h"
#include "host_drives.h"
#include "host_errors.h"
#include "host_faults.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

using namespace host;

namespace {

const char tokenVariable[] = "REQSRV_TURN";
// The most descriptors looked at when /proc cannot list them.
const long scanLimit = 65536;
const size_t bootIdLength = 36;

// The descriptor whose lock is this run's turn, -1 while there is none;
// whether this process opened it (an inherited one is left open); whether
// the lock is held.
int turnDescriptor = -1;
bool descriptorOwn;
bool lockHeld;

char bootId[bootIdLength + 1];
bool bootIdRead;

const char* thisBoot()
{
    if (!bootIdRead) {
        bootIdRead = true;
        int file = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            ssize_t got = read(file, bootId, bootIdLength);
            bootId[got == static_cast<ssize_t>(bootIdLength) ? bootIdLength : 0] = 0;
            (void)close(file);
        }
    }
    return bootId;
}

bool sameDirectory(int descriptor, const struct stat& directory, bool* failed)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        // A number that is not open is no descriptor; any other failure
        // leaves the search without an answer.
        if (errno != EBADF)
            *failed = true;
        return false;
    }
    return S_ISDIR(status.st_mode) && status.st_dev == directory.st_dev && status.st_ino == directory.st_ino;
}

// An open descriptor of the directory other than skip, from 0 up, or -1;
// *failed when the search could not look at every descriptor.
int inheritedDescriptor(const struct stat& directory, int skip, bool* failed)
{
    uint16_t injected;
    if (failureInjected("descriptor search", nullptr, &injected)) {
        *failed = true;
        return -1;
    }
    // Listed with getdents64 into static storage: nothing is allocated.
    int listing = failureInjected("descriptor list", nullptr, &injected)
                      ? -1
                      : open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing >= 0) {
        static char entries[4096];
        int found = -1;
        for (;;) {
            long got = syscall(SYS_getdents64, listing, entries, sizeof entries);
            if (got <= 0) {
                if (got < 0)
                    *failed = true;
                break;
            }
            for (long place = 0; place < got && found < 0;) {
                const dirent64* entry = reinterpret_cast<const dirent64*>(entries + place);
                place += entry->d_reclen;
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                    continue;
                int descriptor = atoi(entry->d_name);
                if (descriptor != listing && descriptor != skip && sameDirectory(descriptor, directory, failed))
                    found = descriptor;
            }
            if (found >= 0)
                break;
        }
        (void)close(listing);
        return found;
    }
    struct rlimit limit;
    long last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(scanLimit)
                    ? static_cast<long>(limit.rlim_cur)
                    : scanLimit;
    for (int descriptor = 0; descriptor < last; ++descriptor)
        if (descriptor != skip && sameDirectory(descriptor, directory, failed))
            return descriptor;
    return -1;
}

void keepDescriptor(int descriptor, bool own, bool locked)
{
    turnDescriptor = descriptor;
    descriptorOwn = own;
    lockHeld = locked;
}

bool isHexToken(const char* text)
{
    if (strlen(text) != turnTokenLength)
        return false;
    for (const char* c = text; *c != 0; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'F')))
            return false;
    return true;
}

// Whether the process is gone: no such process, or one that has ended and
// is not yet reaped.
bool processGone(long pid)
{
    if (pid <= 0)
        return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    char name[64];
    snprintf(name, sizeof name, "/proc/%ld/stat", pid);
    int file = open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char status[512];
    ssize_t got = read(file, status, sizeof status - 1);
    (void)close(file);
    if (got <= 0)
        return false;
    status[got] = 0;
    // The state follows the name in parentheses, which may hold any byte.
    const char* end = strrchr(status, ')');
    return end != nullptr && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X');
}

// The environment the programs a run starts get: the process's own, its
// token added, in static storage, since setenv(3) would allocate.
const size_t handedCapacity = 8192;
char* handedEnvironment[handedCapacity];
char handedEntry[sizeof tokenVariable + turnTokenLength + 1];
char** environmentBefore;

} // namespace

void targetNewTurnToken(TurnToken token)
{
    uint8_t bytes[turnTokenLength / 2];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
                         static_cast<uint64_t>(getpid()) << 44;
        memcpy(bytes, &mixed, sizeof bytes);
    }
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < sizeof bytes; ++i) {
        token[2 * i] = digits[bytes[i] >> 4];
        token[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    token[turnTokenLength] = 0;
}

void targetTurnHolder(char* holder, uint16_t capacity)
{
    const char* boot = thisBoot();
    snprintf(holder, capacity, "HOST %s %ld", boot[0] != 0 ? boot : "-", static_cast<long>(getpid()));
}

// A holder of this boot has ended when this run holds the lock, which every
// holder on this machine takes first and keeps until it and its programs
// have ended, or when its process is gone. Of another boot or machine
// nothing is known here.
bool targetTurnHolderEnded(const char* holder)
{
    const char* boot = thisBoot();
    size_t bootLength = strlen(boot);
    if (strncmp(holder, "HOST ", 5) != 0 || bootLength == 0 || strncmp(holder + 5, boot, bootLength) != 0 ||
        holder[5 + bootLength] != ' ')
        return false;
    if (lockHeld)
        return true;
    char* end = nullptr;
    long pid = strtol(holder + 6 + bootLength, &end, 10);
    return end != holder + 6 + bootLength && *end == 0 && processGone(pid);
}

// A value that is no token is still a turn named: it is found in no record.
bool targetAncestorTurnToken(TurnToken token)
{
    const char* value = getenv(tokenVariable);
    if (value == nullptr || value[0] == 0)
        return false;
    if (!isHexToken(value)) {
        memset(token, 'X', turnTokenLength);
        token[turnTokenLength] = 0;
        return true;
    }
    memcpy(token, value, turnTokenLength + 1);
    return true;
}

// An environment too large to copy hands nothing down: the programs then
// find the turn by the lock's descriptor alone.
void targetHandDownTurnToken(const char* token)
{
    if (token[0] == 0) {
        if (environmentBefore != nullptr)
            environ = environmentBefore;
        environmentBefore = nullptr;
        return;
    }
    size_t nameLength = strlen(tokenVariable);
    snprintf(handedEntry, sizeof handedEntry, "%s=%s", tokenVariable, token);
    size_t count = 0;
    handedEnvironment[count++] = handedEntry;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (strncmp(*entry, tokenVariable, nameLength) == 0 && (*entry)[nameLength] == '=')
            continue;
        if (count + 1 >= handedCapacity)
            return;
        handedEnvironment[count++] = *entry;
    }
    handedEnvironment[count] = nullptr;
    environmentBefore = environ;
    environ = handedEnvironment;
}

// The directory is opened once, and the lock taken on what was opened or on
// an inherited descriptor of that very directory, never on a second open
// by name. An inherited descriptor is looked for only while the lock is
// held, and taken only when its lock is the one held (the ancestor's):
// one that a parent merely has open is never locked, for the lock would
// stay with the parent after this process ends. Without O_CLOEXEC: the
// programs the run starts keep the descriptor.
uint16_t targetLockTurnDirectory(const char* directory, bool ancestorTurn)
{
    HostPath path;
    if (uint16_t code = resolvePath(directory[0] == 0 ? "." : directory, path))
        return code;
    int opened = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (opened < 0)
        return dosErrorOf(errno);
    if (flock(opened, LOCK_EX | LOCK_NB) == 0) {
        keepDescriptor(opened, true, true);
        return 0;
    }
    // A file system without locks leaves the directory's turn to !TURN.
    if (errno != EWOULDBLOCK && errno != EINTR) {
        keepDescriptor(opened, true, false);
        return 0;
    }
    bool failed = false;
    struct stat status;
    int found = -1;
    if (fstat(opened, &status) != 0)
        failed = true;
    else
        found = inheritedDescriptor(status, opened, &failed);
    if (found >= 0 && flock(found, LOCK_EX | LOCK_NB) == 0) {
        (void)close(opened);
        keepDescriptor(found, false, true);
        return 0;
    }
    if (ancestorTurn || (failed && found < 0)) {
        // Held, by the ancestor whose turn the record is to show, or by a
        // process the failed search cannot tell from this one's ancestors:
        // never waited for.
        (void)close(opened);
        return ancestorTurn ? 0 : static_cast<uint16_t>(codeLockViolation);
    }
    keepDescriptor(opened, true, false);
    return codeSharingViolation;
}

bool targetWaitTurnDirectory()
{
    while (flock(turnDescriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            return true;
        if (breakDeferred())
            return false;
    }
    lockHeld = true;
    return true;
}

// Closing the descriptor ends this process's hold; a packer that still runs
// with its copy keeps the lock until it ends. An inherited descriptor is
// the ancestor's, and stays.
void targetUnlockTurnDirectory()
{
    if (turnDescriptor >= 0 && descriptorOwn)
        (void)close(turnDescriptor);
    turnDescriptor = -1;
    descriptorOwn = false;
    lockHeld = false;
}

uint32_t targetTurnClock()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec);
}

bool targetPauseForTurn()
{
    struct timespec moment = {0, 20 * 1000 * 1000};
    while (nanosleep(&moment, &moment) != 0 && errno == EINTR && !breakDeferred()) {
    }
    return !breakDeferred();
}
