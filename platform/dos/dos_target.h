// What the DOS target's own files share: the int 21h call, and the names
// that the start-up assembly defines or fills.
#ifndef REQSRV_PLATFORM_DOS_DOS_TARGET_H
#define REQSRV_PLATFORM_DOS_DOS_TARGET_H

#include <stddef.h>
#include <stdint.h>

#include "target_compiler.h"

// The registers an int 21h function takes and gives; DS and ES stay the
// program's own segment.
struct DosRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t si;
    uint16_t di;
};

// Runs int 21h; true when DOS set the carry flag.
bool dosCall(DosRegisters& registers);

// Runs int 21h for a function that sets the carry flag on failure: 0 on
// success, else the DOS error code in AX, or 150 plus the device error
// number when the failure came from a device (int 24h).
uint16_t dosCallForResult(DosRegisters& registers);

// The 16-bit offset of a place in the program's one segment.
inline uint16_t segmentOffset(const void* place)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place));
}

uint16_t codeSegment();

extern "C" {
// Filled by the start-up before programMain runs.
extern uint16_t dosPspSegment;
extern uint16_t dosEnvironmentSegment;
extern uint8_t dosTailCopy[128];

// Written by the int 24h handler: the device error number, or noDeviceError.
extern volatile uint16_t dosCriticalError;
// Set by the deferring int 23h handler once a break has come.
extern volatile uint8_t dosBreakDeferred;

// The start-up's own handlers, and 4B00h with the stack kept around it.
void dosDivideHandler();
void dosOverlayHandler();
void dosBreakHandler();
void dosCriticalHandler();
void dosNoteBreakHandler();
DOS_ASSEMBLY_LINKAGE uint16_t dosLoadAndExecute(const char* program, const void* parameters);
}

enum : uint16_t { noDeviceError = 0xFFFF };

// The file calls that start or carry on work fail once a break has come, so
// that the program undoes that work through its own failure handling.
bool dosRefusedAfterBreak(uint16_t* code);

#endif
