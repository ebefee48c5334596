// The ends that the DOS start-up's handlers lead to, for the test programs:
// they take none of the program's own stops and only end with the code.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void onDivideError(const void*)
{
    dosTerminate(200);
}

void onBreak()
{
    dosTerminate(255);
}

void onOverlayInterrupt(const void*)
{
    dosTerminate(208);
}
