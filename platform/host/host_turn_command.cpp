/*
 * Runs a command while holding the turn on a directory, then ends the process with the command's
 * code. runInTurn checks the command line, brings a host path into DOS form, waits for the turn
 * with breaks deferred and hands over to runCommand, which spawns the command and polls for its
 * end. From then on breaks go to the command through commandToBreak, which the signal handler
 * shares with the waiting loop. Once awaitTurn has returned, the ends go through endTurn first.
 */
#include "host_turn_command.h"
#include "host_break_signals.h"
#include "host_deferred_break.h"
#include "host_dos_form.h"
#include "host_drives.h"
#include "host_process.h"
#include "seam/dos.h"
#include "runtime/turn.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

enum : int {
    exitUsage = 1,
    exitTurnNotHeld = 8,
    exitNotRun = 127,
};

volatile sig_atomic_t commandToBreak;

// A break while the command runs goes to the command; the turn is given
// back once it has ended.
void passOnBreak(int number)
{
    int error = errno;
    // Zero means that no command is running; kill with 0 would signal the whole process group.
    if (commandToBreak > 0)
        kill(commandToBreak, number);
    errno = error;
}

void passBreaksOn()
{
    struct sigaction action = {};
    action.sa_handler = passOnBreak;
    sigemptyset(&action.sa_mask);
    for (int number : host::breakSignals) {
        // A signal found ignored stays ignored, in the command too, since exec keeps that but
        // resets caught ones to the default.
        struct sigaction atStart;
        if (sigaction(number, nullptr, &atStart) == 0 && atStart.sa_handler == SIG_IGN)
            continue;
        (void)sigaction(number, &action, nullptr);
    }
}

[[noreturn]] void endInTurn(int code)
{
    endTurn();
    fflush(stderr);
    _exit(code);
}

// The command's exit code, or 128 and the signal that ended it.
int runCommand(char** command)
{
    sigset_t breaks;
    sigset_t before;
    sigemptyset(&breaks);
    for (int number : host::breakSignals)
        sigaddset(&breaks, number);
    // Breaks stay blocked until commandToBreak holds the child: one that comes in between is kept
    // pending and then passed on, not lost.
    sigprocmask(SIG_BLOCK, &breaks, &before);
    passBreaksOn();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Without the earlier mask the command would start with the breaks blocked.
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child;
    int error = posix_spawnp(&child, command[0], nullptr, &attributes, command, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        fprintf(stderr, "zipmove: cannot run %s: %s\n", command[0], strerror(error));
        return exitNotRun;
    }
    commandToBreak = child;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // Waits a moment at a time, keeping the turn while the command runs.
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        keepTurn();
        struct timespec moment = {0, 50 * 1000 * 1000};
        (void)nanosleep(&moment, nullptr);
    }
    // The child has been reaped and its number may be reused, so later breaks must not go to it.
    commandToBreak = 0;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace

namespace host {

bool asksForTurnCommand(int argc, char** argv)
{
    return argc >= 2 && strcmp(argv[1], "--turn") == 0;
}

void runInTurn(int argc, char** argv)
{
    if (argc < 4) {
        fputs("usage: " TURN_COMMAND_USAGE "\n", stderr);
        _exit(exitUsage);
    }
    setUpProcess(argc, argv);
    deferBreaks();
    // A host path names the folder in the DOS form of the drive that holds
    // it, as PATH's entries do.
    const char* directory = argv[2];
    static HostPath dosForm;
    if (directory[0] == '/') {
        if (!dosFormOf(directory, strlen(directory), dosForm, sizeof dosForm)) {
            fprintf(stderr, "zipmove: %s is on no drive of REQSRV_DRIVES\n", directory);
            _exit(exitUsage);
        }
        directory = dosForm;
    }
    uint16_t code = awaitTurn(directory);
    // A break during the wait gives the turn back first, then ends the process.
    if (breakDeferred()) {
        endTurn();
        endByDeferredBreak();
    }
    if (code == codeLockViolation) {
        fprintf(stderr, "zipmove: started inside a turn that %s does not hold\n", argv[2]);
        endInTurn(exitTurnNotHeld);
    }
    if (code != 0) {
        fprintf(stderr, "zipmove: cannot take the turn on %s (DOS error %u)\n", argv[2], code);
        endInTurn(exitUsage);
    }
    endInTurn(runCommand(argv + 3));
}

}
