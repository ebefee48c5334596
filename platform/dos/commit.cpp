// Committing to the disk on DOS: 68h, which DOS has from 3.30 on. DOS keeps
// a file's directory entry with the file and writes it on the commit, so a
// folder has nothing of its own to commit.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "dos_target.h"

enum : uint16_t {
    functionCommit = 0x6800,
};

// A DOS before 3.30 has no such function: it gives error 1 (invalid
// function), or returns with AL = 0 and no error. Either way there is
// nothing it could commit the file with.
uint16_t dosCommitFile(DosHandle handle)
{
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    DosRegisters registers = {};
    registers.ax = functionCommit;
    registers.bx = handle;
    uint16_t result = dosCallForResult(registers);
    return result == codeInvalidFunction ? 0 : result;
}

uint16_t targetCommitFolder(const char*)
{
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    return 0;
}
