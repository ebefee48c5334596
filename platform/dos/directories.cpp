// Searching a directory for entries (4Eh, 4Fh with the disk transfer area
// set by 1Ah).
#include "seam/dos.h"
#include "dos_target.h"

enum : uint16_t {
    functionSetTransferArea = 0x1A00,
    functionFindFirst = 0x4E00,
    functionFindNext = 0x4F00,
};

// The search's state lives in the area itself, so each call points DOS at
// the caller's entry first: a child program run in between has its own.
static void setTransferArea(DirectoryEntry* entry)
{
    DosRegisters registers = {};
    registers.ax = functionSetTransferArea;
    registers.dx = segmentOffset(entry);
    dosCall(registers);
}

uint16_t dosFindFirst(const char* pattern, uint8_t attributes, DirectoryEntry* entry)
{
    setTransferArea(entry);
    DosRegisters registers = {};
    registers.ax = functionFindFirst;
    registers.cx = attributes;
    registers.dx = segmentOffset(pattern);
    return dosCallForResult(registers);
}

uint16_t dosFindNext(DirectoryEntry* entry)
{
    setTransferArea(entry);
    DosRegisters registers = {};
    registers.ax = functionFindNext;
    return dosCallForResult(registers);
}
