// The host's main for the packer. A break must not leave a half-made archive
// or its temporary file behind, so it is taken up at the packer's next file
// call, where the packer's own failure handling puts everything back.
#include "core_callbacks.h"
#include "dos.h"
#include "host_deferred_break.h"
#include "host_process.h"

int main(int argc, char** argv)
{
    host::setUpProcess(argc, argv);
    host::deferBreaks();
    programMain();
}
