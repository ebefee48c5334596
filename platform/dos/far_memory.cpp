// 48h: memory beside the program's own block.
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t { functionAllocate = 0x4800 };

uint16_t dosAllocateFar(uint16_t paragraphs, FarSegment* block)
{
    DosRegisters registers = {};
    registers.ax = functionAllocate;
    registers.bx = paragraphs;
    uint16_t result = dosCallForResult(registers);
    // AX is the new block's segment on success alone; on failure *block keeps its old value, and
    // the largest free size that DOS leaves in BX is dropped.
    if (result == 0)
        *block = registers.ax;
    return result;
}
