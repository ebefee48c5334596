#include "host_child_run.h"
#include "host_break_signals.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using host::breakSignalCount;
using host::breakSignals;

namespace {

const int writeSignals[] = {SIGXFSZ, SIGPIPE};
// Those of them that had their default action before they were ignored.
sigset_t writeSignalsDefault;

struct sigaction dispositionBefore[breakSignalCount];
bool passedOn[breakSignalCount];

// The child a break goes to, 0 while there is none; and whether one came.
volatile sig_atomic_t childToBreak;
volatile sig_atomic_t breakCame;

void passOnBreak(int number)
{
    int error = errno;
    breakCame = 1;
    if (childToBreak > 0)
        kill(childToBreak, number);
    errno = error;
}

// A signal that is ignored stays ignored, for the child as well; the
// others are passed on, and the child starts with their default action.
void takeOverBreaks(const sigset_t& breaks, sigset_t* passed)
{
    sigemptyset(passed);
    struct sigaction action = {};
    action.sa_handler = passOnBreak;
    action.sa_mask = breaks;
    for (int i = 0; i < breakSignalCount; ++i) {
        passedOn[i] = sigaction(breakSignals[i], nullptr, &dispositionBefore[i]) == 0 &&
                      dispositionBefore[i].sa_handler != SIG_IGN;
        if (!passedOn[i])
            continue;
        // A signal whose handler cannot be set keeps its action and is
        // not passed on.
        passedOn[i] = sigaction(breakSignals[i], &action, nullptr) == 0;
        if (passedOn[i])
            sigaddset(passed, breakSignals[i]);
    }
}

void giveBackBreaks()
{
    for (int i = 0; i < breakSignalCount; ++i) {
        // The action was read from this very signal, so setting it back
        // cannot fail.
        if (passedOn[i])
            (void)sigaction(breakSignals[i], &dispositionBefore[i], nullptr);
    }
}

// Waits for the child's end but leaves it unreaped, so that its number
// cannot go to another process before a break stops being passed to it.
void waitForEnd(pid_t child)
{
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

void reap(pid_t child, int* status)
{
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

namespace host {

void ignoreWriteSignals()
{
    sigemptyset(&writeSignalsDefault);
    for (int number : writeSignals) {
        struct sigaction before;
        // Reading and setting the action of a valid signal cannot fail.
        (void)sigaction(number, nullptr, &before);
        if (before.sa_handler == SIG_DFL)
            sigaddset(&writeSignalsDefault, number);
        (void)signal(number, SIG_IGN);
    }
}

int runChild(const char* program, char** arguments, bool* broken, int* status)
{
    sigset_t breaks;
    sigemptyset(&breaks);
    for (int number : breakSignals)
        sigaddset(&breaks, number);
    // Blocked until the child's number is known: a break that comes while
    // the child is being started is passed on once it has one.
    sigset_t maskBefore;
    sigprocmask(SIG_BLOCK, &breaks, &maskBefore);
    breakCame = 0;
    childToBreak = 0;
    sigset_t defaulted;
    takeOverBreaks(breaks, &defaulted);
    for (int number : writeSignals) {
        if (sigismember(&writeSignalsDefault, number) == 1)
            sigaddset(&defaulted, number);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &maskBefore);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child;
    // No file actions: the child keeps every descriptor without
    // close-on-exec, the one that holds the run's turn among them.
    int error = posix_spawn(&child, program, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    // A break that came during a start that failed is taken too.
    if (error == 0)
        childToBreak = child;
    sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
    if (error == 0)
        waitForEnd(child);
    sigprocmask(SIG_BLOCK, &breaks, nullptr);
    childToBreak = 0;
    *status = 0;
    if (error == 0)
        reap(child, status);
    giveBackBreaks();
    *broken = breakCame != 0;
    if (!*broken)
        sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
    return error;
}

}
