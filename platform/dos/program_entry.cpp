// Where the start-up assembly and its handlers enter the C++ code.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "dos_target.h"

extern "C" {
// Hands control from the start-up assembly to programMain, onDivideError, onOverlayInterrupt and
// onBreak, none of which may come back, as each entry here is declared noreturn and has nothing
// after its call.
[[noreturn]] DOS_ASSEMBLY_LINKAGE void dosEnterProgram();
[[noreturn]] DOS_ASSEMBLY_LINKAGE void dosDivideTrap(uint32_t place);
[[noreturn]] DOS_ASSEMBLY_LINKAGE void dosOverlayTrap(uint32_t place);
[[noreturn]] DOS_ASSEMBLY_LINKAGE void dosBreakTrap(uint32_t place);
}

void dosEnterProgram()
{
    programMain();
}

void dosDivideTrap(uint32_t place)
{
    onDivideError(reinterpret_cast<const void*>(place));
}

void dosOverlayTrap(uint32_t place)
{
    onOverlayInterrupt(reinterpret_cast<const void*>(place));
}

void dosBreakTrap(uint32_t)
{
    onBreak();
}
