// A stand-in packer that ends at once with exit code 3 and does nothing.
#include "core_callbacks.h"
#include "dos.h"

void programMain()
{
    dosTerminate(3);
}
