// The fault-injection build: counts every DOS function call and fails the
// one asked for.
#include "host_faults.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace host {

namespace {

unsigned long callCount;
std::string callLog;

unsigned long numberFrom(const char* name)
{
    const char* value = getenv(name);
    return value == nullptr ? 0 : strtoul(value, nullptr, 10);
}

} // namespace

bool failureInjected(const char* function, const char* path, uint16_t* code)
{
    ++callCount;
    callLog += std::to_string(callCount) + "\t" + function + "\t" + (path == nullptr ? "" : path) + "\n";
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
    if (write(log, callLog.data(), callLog.size()) < 0) {
    }
    close(log);
}

}
