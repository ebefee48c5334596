// A test parent: "RAISERUN 24 PROGRAM TAIL" or "RAISERUN 23 PROGRAM TAIL"
// runs the program with the tail and, inside the program's first open
// (3Dh), raises int 24h (a critical error: drive not ready on drive C:) or
// int 23h (Ctrl-C), through the vectors then in force: the program's own
// handlers if it installed them. After int 24h the open fails as DOS fails
// it when the handler answers "fail" (carry, code 83); after int 23h, should
// the handler return, the open goes on. Ends with the program's exit code.
#include "child_command.h"
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionChildExitCode = 0x4D00,
    notRun = 254,
    usage = 253,
};

extern "C" {
// Read by the hook through CS, which is the program's one segment; only
// the hook's assembly reads them, which the optimiser cannot see.
__attribute__((used)) volatile InterruptVector raisePreviousDos;
__attribute__((used)) volatile uint8_t raiseNumber;
__attribute__((used)) volatile uint8_t raiseOpensLeft;
void raiseHook();
}

// The hook on int 21h: passes every call on to DOS but the open it waits
// for. Int 24h gets what DOS gives a critical-error handler: AH the kind
// (a disk error on reading, with fail, retry and ignore allowed), AL the
// drive (2 is C:), DI the error number (2, drive not ready).
asm(R"(
    .text
    .globl raiseHook
raiseHook:
    cmpb $0x3D, %ah
    jne 1f
    cmpb $0, %cs:raiseOpensLeft
    je 1f
    decb %cs:raiseOpensLeft
    jnz 1f
    cmpb $0x24, %cs:raiseNumber
    je 2f
    int $0x23
1:  ljmpw *%cs:raisePreviousDos
2:  movw $0x3802, %ax
    movw $2, %di
    int $0x24
    movw $83, %ax
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
)");

static ChildCommand child;
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

void programMain()
{
    uint16_t length = 0;
    const char* line = dosCommandTail(&length);
    uint16_t at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    if (at + 2 >= length || line[at] != '2' || (line[at + 1] != '3' && line[at + 1] != '4'))
        dosTerminate(usage);
    raiseNumber = line[at + 1] == '3' ? 0x23 : 0x24;
    raiseOpensLeft = 1;
    takeChildCommand(line + at + 2, static_cast<uint16_t>(length - at - 2), child);

    raisePreviousDos = dosGetVector(0x21);
    dosSetVector(0x21, static_cast<uint32_t>(codeSegment()) << 16 | segmentOffset(reinterpret_cast<const void*>(raiseHook)));
    uint16_t started = dosExecute(child.program, child.tail, &firstBlock, &secondBlock);
    dosSetVector(0x21, raisePreviousDos);
    if (started != 0)
        dosTerminate(notRun);
    DosRegisters registers = {};
    registers.ax = functionChildExitCode;
    dosCall(registers);
    dosTerminate(static_cast<uint8_t>(registers.ax));
}
