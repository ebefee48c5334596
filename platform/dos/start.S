# Start-up, the program's own interrupt handlers and the call of 4B00h.
# Everything runs in one segment: CS = DS = ES = SS, offsets below 64 KiB,
# so 32-bit pointers of the C++ code are plain offsets.

    .set stackPattern, 0x5AA5

    .section .startup, "ax", @progbits
    .globl dosStart
dosStart:
    # Everything behind this test is 386 code, which an 8086 or a 286 would
    # run as other instructions, so the test itself is plain 8086 code.
    # FLAGS bits 12-15 are always set on an 8086 or 8088 (and 80186), always
    # clear on a 286 in real mode; a 386 lets bits 12-14 be set.
    .code16
    pushfw                              # the caller's flags, kept for the end
    pushfw
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je processorTooOld
    pushfw
    popw %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0x7000, %ax
    jnz processorFits
processorTooOld:
    # Nothing has been changed yet: say why and end with code 1.
    pushw %cs
    popw %ds
    movw $processorMessage, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
processorFits:
    popfw

    .code16gcc
    .globl dosProcessorChecked
dosProcessorChecked:
    # DOS enters with DS = ES = PSP and SS:SP from the header; the upper
    # half of ESP can hold anything.
    movw %cs, %ax
    cli
    movw %ax, %ss
    movl $stackTop, %esp
    sti
    movw %ax, %es
    cld

    xorl %eax, %eax
    movw $bssStart, %di
    movw $stackBottom, %cx
    subw %di, %cx
    rep stosb

    # Nothing is on the stack yet: fill it for the high-water measurement.
    movw $stackPattern, %ax
    movw $stackTop, %cx
    subw %di, %cx
    shrw %cx
    rep stosw

    movw %ds, %es:dosPspSegment
    movw %ds:0x2C, %ax
    movw %ax, %es:dosEnvironmentSegment
    movw $0x80, %si
    movw $dosTailCopy, %di
    movw $128, %cx
    rep movsb

    movw %cs, %ax
    movw %ax, %ds
    calll dosEnterProgram
1:  hlt
    jmp 1b

    .text

# Divide error: the CPU pushed FLAGS, CS and the IP of the failed division.
    .globl dosDivideHandler
dosDivideHandler:
    popw %dx
    movl $dosDivideTrap, %ebx
    jmp enterTrap

# Int 3Fh: the pushed IP is the place just behind the int instruction.
    .globl dosOverlayHandler
dosOverlayHandler:
    popw %dx
    movl $dosOverlayTrap, %ebx
    jmp enterTrap

# Ctrl-C or Ctrl-Break passed on by DOS.
    .globl dosBreakHandler
dosBreakHandler:
    xorw %dx, %dx
    movl $dosBreakTrap, %ebx

# Ctrl-C or Ctrl-Break in a program that takes a break up at its next file
# call: only noted, and DOS goes on with the call under way.
    .globl dosNoteBreakHandler
dosNoteBreakHandler:
    movb $1, %cs:dosBreakDeferred
    iretw

# None of the traps returns, so each starts again on a fresh stack with the
# program's own segments.
enterTrap:
    movw %cs, %ax
    cli
    movw %ax, %ss
    movl $stackTop, %esp
    sti
    movw %ax, %ds
    movw %ax, %es
    cld
    movzwl %dx, %edx
    pushl %edx
    calll *%ebx
1:  hlt
    jmp 1b

# Device failure: no question to the user. The device error number (low
# byte of DI) is kept for the seam function, and AL = 3 makes the DOS call
# under way fail. DS, ES, BX, CX, DX, SS and SP stay as DOS gave them.
    .globl dosCriticalHandler
dosCriticalHandler:
    movw %di, %cs:dosCriticalError
    movb $0, %cs:dosCriticalError + 1
    movb $3, %al
    iretw

# uint16_t dosLoadAndExecute(const char* program, const void* parameters)
# 4B00h; gives 0 when the child ran, else the DOS error code. DOS 2 keeps
# no register across this call, so SS:ESP are kept where CS reaches them,
# and the DTA, which DOS leaves in the child's dead PSP, is set back to
# PSP:80h.
    .globl dosLoadAndExecute
dosLoadAndExecute:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movw %ss, %cs:savedStackSegment
    movl %esp, %cs:savedStackPointer
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:savedStackSegment, %ss
    movl %cs:savedStackPointer, %esp
    sti
    jc 1f
    xorw %ax, %ax
1:  movzwl %ax, %eax
    movw %cs, %cx
    movw %cx, %ds
    movw %cx, %es
    cld
    pushl %eax
    movw dosPspSegment, %ds
    movw $0x80, %dx
    movb $0x1A, %ah
    int $0x21
    movw %cs, %cx
    movw %cx, %ds
    popl %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .section .rodata
processorMessage:
    .ascii "This program needs an 80386 or later processor.\r\n$"

    .data
savedStackSegment:
    .word 0
savedStackPointer:
    .long 0

    .section .note.GNU-stack, "", @progbits
