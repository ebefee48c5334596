#include "dos.h"
#include "host_process.h"
#include "core_callbacks.h"

int main(int argc, char** argv)
{
    host::setUpProcess(argc, argv);
    programMain();
}
