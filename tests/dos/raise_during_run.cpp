// A test parent: "RAISERUN NN[@FF[.K]] PROGRAM TAIL" runs the program with
// the tail and, inside the K-th call (1 to 9, the first by default) of DOS
// function FF (hex, 3Dh open by default) that the program or a child of it
// makes, raises interrupt NN (hex: 00, 23, 24 or 3F) through the vector then
// in force: the program's own handler if it installed one. Ends with the
// program's exit code.
//
// Int 24h gets what DOS gives a critical-error handler (a disk error on
// drive C:, drive not ready, with fail, retry and ignore allowed), and the
// call then goes as the handler answers, as DOS carries it out: "fail" (3)
// fails it (carry, code 83), "abort" (2) ends the program, "ignore" (0) and
// "retry" (1) let it go on to DOS, where it succeeds. After int 23h, 00h or
// 3Fh, should the handler return, the call goes on.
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
__attribute__((used)) volatile uint8_t raiseFunction;
__attribute__((used)) volatile uint8_t raiseCallsLeft;
void raiseHook();
}

// The hook on int 21h: passes every call on to DOS but the one it waits
// for. Int 24h gets AH the kind (a disk error on reading, with fail, retry
// and ignore allowed), AL the drive (2 is C:), DI the error number (2,
// drive not ready); the registers of the call are kept around it.
asm(R"(
    .text
    .globl raiseHook
raiseHook:
    cmpb %cs:raiseFunction, %ah
    jne 1f
    cmpb $0, %cs:raiseCallsLeft
    je 1f
    decb %cs:raiseCallsLeft
    jnz 1f
    cmpb $0x24, %cs:raiseNumber
    je 2f
    cmpb $0x23, %cs:raiseNumber
    jne 3f
    int $0x23
    jmp 1f
3:  cmpb $0x00, %cs:raiseNumber
    jne 4f
    int $0x00
    jmp 1f
4:  int $0x3F
1:  ljmpw *%cs:raisePreviousDos
2:  pushw %ax
    pushw %di
    movw $0x3802, %ax
    movw $2, %di
    int $0x24
    popw %di
    cmpb $3, %al
    je 5f
    cmpb $2, %al
    je 6f
    popw %ax
    jmp 1b
5:  popw %ax
    movw $83, %ax
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
6:  popw %ax
    movw $0x4C00, %ax
    jmp 1b
)");

static ChildCommand child;
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

static bool hexDigit(char c, uint8_t* value)
{
    if (c >= '0' && c <= '9')
        *value = static_cast<uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
        *value = static_cast<uint8_t>(c - 'A' + 10);
    else
        return false;
    return true;
}

// Two hex digits at line[at], moving at past them.
static bool hexByte(const char* line, uint16_t length, uint16_t& at, uint8_t* value)
{
    uint8_t high = 0;
    uint8_t low = 0;
    if (at + 2 > length || !hexDigit(line[at], &high) || !hexDigit(line[at + 1], &low))
        return false;
    *value = static_cast<uint8_t>(high << 4 | low);
    at = static_cast<uint16_t>(at + 2);
    return true;
}

void programMain()
{
    uint16_t length = 0;
    const char* line = targetCommandTail(&length);
    uint16_t at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    uint8_t number = 0;
    if (!hexByte(line, length, at, &number) ||
        (number != 0x00 && number != 0x23 && number != 0x24 && number != 0x3F))
        dosTerminate(usage);
    uint8_t function = 0x3D;
    uint8_t calls = 1;
    if (at < length && line[at] == '@') {
        ++at;
        if (!hexByte(line, length, at, &function))
            dosTerminate(usage);
        if (at < length && line[at] == '.') {
            if (at + 1 >= length || line[at + 1] < '1' || line[at + 1] > '9')
                dosTerminate(usage);
            calls = static_cast<uint8_t>(line[at + 1] - '0');
            at = static_cast<uint16_t>(at + 2);
        }
    }
    if (at >= length || line[at] != ' ')
        dosTerminate(usage);
    raiseNumber = number;
    raiseFunction = function;
    raiseCallsLeft = calls;
    takeChildCommand(line + at, static_cast<uint16_t>(length - at), child);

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
