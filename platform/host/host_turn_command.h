// zipmove --turn: a command run inside the turn on a directory, as the
// request server's run and its packer take it, so that a script can do
// more in one turn than one program does.
#ifndef REQSRV_PLATFORM_HOST_HOST_TURN_COMMAND_H
#define REQSRV_PLATFORM_HOST_HOST_TURN_COMMAND_H

// The command line of the form, for the usage and the help.
#define TURN_COMMAND_USAGE "zipmove --turn DIRECTORY COMMAND [ARGUMENT...]"

namespace host {

// Whether argv asks for a command in a turn ("--turn" first).
bool asksForTurnCommand(int argc, char** argv);
// Takes the turn on the directory (a DOS name, as zipmove's others, or a
// host path on a mapped drive), runs the command with it (found along PATH, the turn handed down to it and
// its children) and gives the turn back when the command has ended. Ends
// the process: with the command's code, 128 and the number of a signal
// that ended it, 127 when it cannot be run, 1 for a command line of
// another form or a directory that cannot be used, 8 when the process was
// started inside a turn that the directory does not hold.
[[noreturn]] void runInTurn(int argc, char** argv);

}

#endif
