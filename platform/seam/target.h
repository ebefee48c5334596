// What a target folder gives beside the DOS functions: facts about the
// target that the core asks for, and calls that are no one DOS function of
// their own. Its compiler and memory model (FarSegment and the far
// accessors) are in the target's own target_compiler.h, its limits in its
// target_limits.h (build_target.h).
#ifndef REQSRV_PLATFORM_TARGET_H
#define REQSRV_PLATFORM_TARGET_H

#include <stdint.h>

#include "build_target.h"

// Static working storage: the core has no heap, and the DOS program's
// stack is 2,048 bytes (stackSize in dos/dos.ld), room for calls and a few
// words each, not for texts, paths or records (a path is 80 bytes there).
// So every buffer the core works in is static, of a fixed size, and a
// comment that calls one "static working storage" means this rule.

// The longest path the target takes, the longest command tail it passes a
// child, and the longest file name before its extension and extension that
// it keeps whole.
constexpr uint16_t targetPathLimit = REQSRV_PATH_LIMIT;
constexpr uint16_t targetTailLimit = REQSRV_TAIL_LIMIT;
constexpr uint16_t targetNameLimit = REQSRV_NAME_LIMIT;
constexpr uint16_t targetExtensionLimit = REQSRV_EXTENSION_LIMIT;
// Paths, tails and names are held in BoundedText, whose length is one byte.
static_assert(targetPathLimit <= UINT8_MAX && targetTailLimit <= UINT8_MAX && targetNameLimit <= UINT8_MAX,
              "a target limit does not fit a BoundedText's byte-sized capacity");

// The size of a text file's buffer, and so of every write of a report but
// its last.
constexpr uint16_t targetTextBlock = REQSRV_TEXT_BLOCK;

// Puts the entries of a directory (the path names it; empty is the current
// one) on the disk: a file created, renamed or erased in it is then so
// after a power cut as well. A DOS error code, 0 on success. A target
// that has no such call (DOS) does nothing there, and its limits say so
// (REQSRV_FOLDER_COMMITS 0), so that the core leaves the call out.
constexpr bool targetCommitsFolders = REQSRV_FOLDER_COMMITS;
uint16_t targetCommitFolder(const char* directory);

// Puts the file from in the place of the existing file to. DOS erases to
// (41h) and renames (56h): when that rename fails, to is gone. The host
// replaces it in one step, so to is there whatever happens.
uint16_t targetReplaceFile(const char* from, const char* to);
// Whether two names name one file: on DOS their full paths as 60h gives
// them are compared, on the host the files' device and inode. A name that
// names no file is no file: *same is then false.
uint16_t targetSameFile(const char* first, const char* second, bool* same);

// 2Ah and 2Ch: the clock's date and time, packed as 5700h gives a file's.
void targetCurrentDateTime(uint16_t* date, uint16_t* time);

// The command tail the program was started with (PSP:80h), without its CR.
const char* targetCommandTail(uint16_t* length);
// One byte of the environment block (PSP:2Ch): NUL-terminated entries closed
// by an empty one. Offsets past the block read as 0.
uint8_t targetEnvironmentByte(uint16_t offset);
// The program's own path, as DOS 3 and later keep it behind the
// environment block's closing entry (a count of strings, 1, then the path),
// NUL-terminated. 2 when there is none or it does not fit the capacity.
// For the DOS serving program alone; the host build does not give it.
uint16_t targetProgramPath(char* path, uint16_t capacity);

// What the target adds to a program's help text, after the program's own:
// lines ending in '\n' about the target's own options and names; empty
// where it has none (DOS).
const char* targetHelpLines();

// A far pointer as DOS keeps it in the vector table: segment in the high word.
typedef uint32_t InterruptVector;

// The vector of the program's own handler for 00h, 23h, 24h or 3Fh.
InterruptVector targetOwnHandler(uint8_t number);

// The vector of a 23h handler that takes a break up at the program's next
// file call instead of at once, for a program that must undo what it began:
// from the break on, the calls that open, create, read, write, seek or commit
// fail with 162 while closing, erasing and renaming go on, nothing more is shown,
// and the program's end is the break's whatever code it ends with (255 on
// DOS; on the host, the signal itself).
InterruptVector targetDeferredBreakHandler();

// Where a place in the code stands, as segment and offset relative to the
// start of the program's image: the same on every run of one build.
void targetCodeLocation(const void* place, uint16_t* segment, uint16_t* offset);

// What the turn on a directory (runtime/turn.h) asks of the target beside
// the DOS functions.
enum : uint16_t { turnTokenLength = 16 };
typedef char TurnToken[turnTokenLength + 1];
// A token that no other holder's is: 16 of the digits 0 to 9 and A to F.
void targetNewTurnToken(TurnToken token);
// This process as a turn's record names its holder ("HOST boot-id pid" on
// the host, "DOS" on DOS), cut to capacity with its NUL.
void targetTurnHolder(char* holder, uint16_t capacity);
// Whether the holder a record names has ended, as far as this target can
// tell: the host tells for a process of its own boot; false for any other.
bool targetTurnHolderEnded(const char* holder);
// The token of the turn that an ancestor of this process holds, handed
// down to it; false when it was started inside none.
bool targetAncestorTurnToken(TurnToken token);
// Hands the token of the turn this process holds down to the programs it
// starts (and theirs); the empty text hands none.
void targetHandDownTurnToken(const char* token);
// The target's own lock beside the directory !TURN, for the programs that
// run on it alone: 0 when it is this process's (its ancestor's included),
// or when there is none to take; codeSharingViolation while another
// process holds it, and targetWaitTurnDirectory then waits for it (false when
// a break ended the wait); codeLockViolation when the process cannot tell
// whether the lock it finds held is its ancestor's; another code when the
// directory cannot be opened. targetUnlockTurnDirectory gives back what this
// process took, and leaves an ancestor's.
uint16_t targetLockTurnDirectory(const char* directory, bool ancestorTurn);
bool targetWaitTurnDirectory();
void targetUnlockTurnDirectory();
// Seconds by a clock of this process's own, for how long a turn has been
// seen: it may start anywhere, and only goes forward.
uint32_t targetTurnClock();
// Waits a moment between two looks at a turn another holds: a tick of the
// timer on DOS. False when a break came and the wait is to end.
bool targetPauseForTurn();

#endif
