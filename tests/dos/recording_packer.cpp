// A stand-in packer that writes the command tail it was given to TAIL.TXT
// in the current directory and does nothing else.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    DosHandle handle = 0;
    if (dosCreate("TAIL.TXT", &handle) != 0)
        dosTerminate(1);
    uint16_t written = 0;
    uint16_t result = dosWrite(handle, tail, length, &written);
    dosClose(handle);
    dosTerminate(result == 0 && written == length ? 0 : 1);
}
