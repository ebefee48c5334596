// The fault-injection build: counts every DOS function call and fails the
// one asked for.
#include "host_faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace host {

namespace {

unsigned long callCount;

// The log is kept in fixed storage; once a line no longer fits, the lines
// after it are left out, and the calls are still counted.
char callLog[1024 * 1024];
size_t callLogLength;
bool callLogFull;

unsigned long numberFrom(const char* name)
{
    const char* value = getenv(name);
    return value == nullptr ? 0 : strtoul(value, nullptr, 10);
}

void logCall(const char* function, const char* path)
{
    if (callLogFull)
        return;
    size_t room = sizeof callLog - callLogLength;
    int length = snprintf(callLog + callLogLength, room, "%lu\t%s\t%s\n", callCount, function, path == nullptr ? "" : path);
    if (length < 0 || static_cast<size_t>(length) >= room) {
        callLogFull = true;
        return;
    }
    callLogLength += static_cast<size_t>(length);
}

} // namespace

bool failureInjected(const char* function, const char* path, uint16_t* code)
{
    ++callCount;
    logCall(function, path);
    if (callCount != numberFrom("REQSRV_FAIL_AT"))
        return false;
    *code = static_cast<uint16_t>(numberFrom("REQSRV_FAIL_CODE"));
    return *code != 0;
}

void writeCallLog()
{
    const char* name = getenv("REQSRV_CALL_LOG");
    if (name == nullptr)
        return;
    int log = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0)
        return;
    // A log that cannot be written is missing or short, which the test
    // that reads it reports; the program's own run is not changed by it.
    ssize_t written = write(log, callLog, callLogLength);
    (void)written;
    (void)close(log);
}

}
