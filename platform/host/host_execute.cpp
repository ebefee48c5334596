// Child programs (4B00h, 4Dh) over the host's child run.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "host_break_signals.h"
#include "host_buffers.h"
#include "host_child_run.h"
#include "host_drives.h"
#include "host_faults.h"
#include "text/words.h"

#include <errno.h>
#include <string.h>
#include <sys/wait.h>

using namespace host;

namespace {

// How the last child ended, as 4Dh gives it.
uint16_t lastChildEnd;

// The child's arguments: its host path, then the words of the tail.
struct ChildArguments {
    HostPath program;
    char words[256 * 2];
    char* list[2 + 256 / 2];
};

// The list behind the program's path: the words of the tail, then null.
void listChildArguments(const uint8_t* tail, ChildArguments& child)
{
    TextSpan line{reinterpret_cast<const char*>(tail + 1), tail[0]};
    int words = countWords(line);
    size_t used = 0;
    child.list[0] = child.program;
    for (int n = 1; n <= words; ++n) {
        TextSpan word = wordOf(line, n);
        child.list[n] = child.words + used;
        memcpy(child.words + used, word.bytes, word.length);
        used += word.length;
        child.words[used++] = 0;
    }
    child.list[words + 1] = nullptr;
}

uint16_t spawnError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return codeFileNotFound;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
        return codeAccessDenied;
    default:
        return codeNotEnoughMemory;
    }
}

} // namespace

// The host's children need no file control blocks.
uint16_t dosParseFileName(const char*, FileControlBlock*)
{
    return 0;
}

// A child killed by a break signal ended as DOS ends a program at Ctrl-C;
// one killed by another signal gives the shell's code for it, 128 and the
// signal's number, as a normal end.
static uint16_t endOfChild(int status)
{
    if (WIFEXITED(status))
        return static_cast<uint16_t>(childEndedNormally << 8 | (WEXITSTATUS(status) & 0xFF));
    int number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    for (int breakSignal : breakSignals) {
        if (number == breakSignal)
            return static_cast<uint16_t>(childEndedByBreak << 8);
    }
    return static_cast<uint16_t>(childEndedNormally << 8 | ((128 + number) & 0xFF));
}

// The child gets the words of the tail as its arguments and the real
// environment, unchanged. A break while it runs is passed on to it.
uint16_t dosExecute(const char* program, const uint8_t* tail, const FileControlBlock*, const FileControlBlock*)
{
    lastChildEnd = 0;
    uint16_t injected;
    if (failureInjected("execute", program, &injected))
        return injected;
    ChildArguments child;
    PathEnd end;
    if (uint16_t code = resolveHostPath(program, LastLink::followToProgram, child.program, &end))
        return code == codePathNotFound ? static_cast<uint16_t>(codeFileNotFound) : code;
    listChildArguments(tail, child);
    flushAllHandles();
    bool broken = false;
    int status = 0;
    int error = runChild(child.program, child.list, &broken, &status);
    // A break that came while the child ran, or while a start failed, is
    // the child's end by a break, whatever the child made of it, as on DOS,
    // where the child's Ctrl-C ends the child and the parent reads that
    // end: the caller, reading it with 4Dh, ends the run as a break.
    if (broken) {
        lastChildEnd = static_cast<uint16_t>(childEndedByBreak << 8);
        return 0;
    }
    if (error != 0)
        return spawnError(error);
    lastChildEnd = endOfChild(status);
    return 0;
}

uint16_t dosChildEnd()
{
    return lastChildEnd;
}
