// A stand-in packer that ends at once with exit code 3 and does nothing.
#include "platform/dos.h"

void programMain()
{
    dosTerminate(3);
}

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
