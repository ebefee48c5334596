// A stand-in packer that ends with exit code 255, as a packer does that took
// a break itself and undid its work.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    dosTerminate(255);
}
