// A test parent: "UNREADY FOLDER PROGRAM TAIL" runs the program with the
// tail while the drive fails on every attribute query (4300h) of a path
// that begins with FOLDER, as an unready drive or a lost network drive
// does: inside the query it raises int 24h (a critical error: drive not
// ready on drive C:) through the vector then in force, the program's own
// handler if it installed one. The handler's answer is honoured as DOS
// honours it only where it says "fail": the query then fails with carry
// and code 83, and the handler's record of the error is what the program
// reports. Any other answer (ignore, retry, abort) lets the query go on to
// DOS, which then finds the file, so a run that does not fail it is seen.
// Ends with the program's exit code.
#include "child_command.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionChildExitCode = 0x4D00,
    notRun = 254,
    usage = 253,
};

enum : uint8_t { folderRoom = 64 };

extern "C" {
// Read by the hook through CS, which is the program's one segment; only
// the hook's assembly reads them, which the optimiser cannot see.
__attribute__((used)) volatile InterruptVector unreadyPreviousDos;
__attribute__((used)) volatile char unreadyFolder[folderRoom];
void unreadyHook();
}

// The hook on int 21h: passes every call on to DOS but an attribute query
// whose path (DS:DX) begins with the folder. Int 24h gets what DOS gives a
// critical-error handler: AH the kind (a disk error on reading, with fail,
// retry and ignore allowed), AL the drive (2 is C:), DI the error number
// (2, drive not ready); it answers in AL, 3 for fail.
asm(R"(
    .text
    .globl unreadyHook
unreadyHook:
    cmpw $0x4300, %ax
    jne 9f
    pushw %si
    pushw %di
    pushw %ax
    movw %dx, %si
    movw $unreadyFolder, %di
1:  movb %cs:(%di), %al
    testb %al, %al
    jz 2f
    cmpb (%si), %al
    jne 8f
    incw %si
    incw %di
    jmp 1b
2:  movw $0x3802, %ax
    movw $2, %di
    int $0x24
    cmpb $3, %al
    jne 8f
    popw %ax
    popw %di
    popw %si
    movw $83, %ax
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
8:  popw %ax
    popw %di
    popw %si
9:  ljmpw *%cs:unreadyPreviousDos
)");

static ChildCommand child;
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

void programMain()
{
    uint16_t length = 0;
    const char* line = targetCommandTail(&length);
    uint16_t at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    uint8_t used = 0;
    while (at < length && line[at] != ' ' && used + 1 < folderRoom)
        unreadyFolder[used++] = line[at++];
    unreadyFolder[used] = 0;
    if (used == 0 || at >= length || line[at] != ' ')
        dosTerminate(usage);
    takeChildCommand(line + at, static_cast<uint16_t>(length - at), child);

    unreadyPreviousDos = dosGetVector(0x21);
    dosSetVector(0x21,
                 static_cast<uint32_t>(codeSegment()) << 16 | segmentOffset(reinterpret_cast<const void*>(unreadyHook)));
    uint16_t started = dosExecute(child.program, child.tail, &firstBlock, &secondBlock);
    dosSetVector(0x21, unreadyPreviousDos);
    if (started != 0)
        dosTerminate(notRun);
    DosRegisters registers = {};
    registers.ax = functionChildExitCode;
    dosCall(registers);
    dosTerminate(static_cast<uint8_t>(registers.ax));
}
