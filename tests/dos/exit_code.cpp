// Ends with the exit code written in decimal on its command line and shows
// the command tail on standard output: the runner's own check.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    uint16_t code = 0;
    for (uint16_t i = 0; i < length; ++i) {
        dosConsoleOutput(static_cast<uint8_t>(tail[i]));
        if (tail[i] >= '0' && tail[i] <= '9')
            code = static_cast<uint16_t>(code * 10 + (tail[i] - '0'));
    }
    dosTerminate(static_cast<uint8_t>(code));
}
