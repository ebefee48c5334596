// A stand-in packer that ends at once with exit code 3 and does nothing.
#include "dos.h"
#include "core_callbacks.h"

void programMain()
{
    dosTerminate(3);
}
