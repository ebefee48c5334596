#include "core_callbacks.h"
#include "dos.h"
#include "host_process.h"

int main(int argc, char** argv)
{
    host::setUpProcess(argc, argv);
    programMain();
}
