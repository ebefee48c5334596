// Turns between programs that write into one directory, on one machine or
// many (DOS nodes and host runs on one shared folder): written once over
// the DOS functions and the target's turn facts (seam/target.h).
#ifndef REQSRV_PLATFORM_TURN_H
#define REQSRV_PLATFORM_TURN_H

#include <stdint.h>

// Waits until no other program holds the directory's turn, saying so once
// on standard error, and takes it; a turn that an ancestor of this process
// holds on the directory is this process's own and is taken as it is.
// Gives 0 with the turn held, codeLockViolation when the process was
// started inside a turn that the directory does not hold (it then holds
// none), codeBreak when a break that the program takes up later ended the
// wait, or the code of the failure that left it without a turn (2 or 3 for
// a directory that is not there, the record's failed write). One turn at a
// time.
uint16_t awaitTurn(const char* directory);
// The turn on the directory that holds the archive (the file need not
// exist), as awaitTurn gives it.
uint16_t awaitArchiveTurn(const char* archive);
// Gives back the turn this process took, and nothing else (an ancestor's
// stays); every end of the program does it too.
void endTurn();
// Called now and then by a holder that works long, so that it is not taken
// for dead: cheap between beats.
void keepTurn();

#endif
