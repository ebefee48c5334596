// A stand-in packer that ends at once with exit code 3 and does nothing.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    dosTerminate(3);
}
