// The command tail (PSP:80h on DOS): argv joined by spaces.
#include "host_command_tail.h"
#include "seam/target.h"

#include <stddef.h>

namespace {

// Long enough for any argument line that a run can make sense of.
char commandTail[32768];
uint16_t commandTailLength;

} // namespace

namespace host {

void recordCommandTail(int argc, char** argv)
{
    size_t length = 0;
    for (int i = 1; i < argc && length < sizeof commandTail; ++i) {
        if (i > 1)
            commandTail[length++] = ' ';
        for (const char* c = argv[i]; *c != 0 && length < sizeof commandTail; ++c)
            commandTail[length++] = *c;
    }
    commandTailLength = static_cast<uint16_t>(length);
}

} // namespace host

const char* targetCommandTail(uint16_t* length)
{
    *length = commandTailLength;
    return commandTail;
}
