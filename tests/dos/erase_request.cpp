// A stand-in for the request server that erases the file its command tail
// names and writes nothing: a run that served its request but left no
// answer in the output directory.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    static char path[128];
    uint16_t size = 0;
    for (uint16_t i = 0; i < length && size + 1u < sizeof path; ++i) {
        if (tail[i] > ' ')
            path[size++] = tail[i];
    }
    path[size] = 0;
    dosTerminate(dosDelete(path) == 0 ? 0 : 1);
}
