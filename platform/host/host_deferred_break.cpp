#include "host_deferred_break.h"
#include "host_break_signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t deferredSignal;

// Only records the signal; a second one, as when a terminal's Ctrl-C reaches
// the packer directly and through its parent, changes nothing.
void recordBreak(int number)
{
    if (deferredSignal == 0)
        deferredSignal = number;
}

} // namespace

namespace host {

void deferBreaks()
{
    struct sigaction action = {};
    action.sa_handler = recordBreak;
    sigemptyset(&action.sa_mask);
    for (int number : breakSignals) {
        struct sigaction atStart;
        if (sigaction(number, nullptr, &atStart) == 0 && atStart.sa_handler == SIG_IGN)
            continue;
        // Where the handler cannot be set, the signal keeps the action it
        // had and ends the program at once, as before the run deferred it.
        (void)sigaction(number, &action, nullptr);
    }
}

bool breakDeferred()
{
    return deferredSignal != 0;
}

void endByDeferredBreak()
{
    int number = deferredSignal;
    if (number == 0)
        return;
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    // The default action of these signals ends the process; should it not,
    // the shell's code for an end by the signal stands in.
    _exit(128 + number);
}

}
