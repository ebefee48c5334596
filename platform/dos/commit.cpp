// Committing to the disk on DOS: 68h, which DOS has from 3.30 on. DOS keeps
// a file's directory entry with the file and writes it on the commit, so a
// folder has nothing of its own to commit.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "dos_target.h"

enum : uint16_t {
    functionVersion = 0x3000,
    functionCommit = 0x6800,
};

// 30h: the major version in AL, the minor in AH (0 in AL from DOS 1).
static bool dosHasCommit()
{
    DosRegisters registers = {};
    registers.ax = functionVersion;
    dosCall(registers);
    uint8_t major = static_cast<uint8_t>(registers.ax);
    uint8_t minor = static_cast<uint8_t>(registers.ax >> 8);
    return major > 3 || (major == 3 && minor >= 30);
}

// An older DOS, or one that says it knows no such function (as a network
// redirector may), has nothing to commit the file with.
uint16_t dosCommitFile(DosHandle handle)
{
    if (!dosHasCommit())
        return 0;
    DosRegisters registers = {};
    registers.ax = functionCommit;
    registers.bx = handle;
    uint16_t result = dosCallForResult(registers);
    return result == codeInvalidFunction ? 0 : result;
}

uint16_t dosCommitFolder(const char*)
{
    return 0;
}
