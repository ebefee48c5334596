// A test program for a DOS session that another process, outside it, lets
// go on: it creates the file its first word names, to say that it got this
// far, then asks DOS (4300h) again and again until the file its second
// word names is there, and ends with 0. The runner's time limit ends a
// wait that nothing ends.
#include "seam/core_callbacks.h"
#include "seam/dos.h"

static char path[128];

// Word n (from 1) of the tail, cut at every character up to a space.
static const char* word(const char* tail, uint16_t length, int n)
{
    uint16_t at = 0;
    uint16_t size = 0;
    for (int counted = 0; counted < n; ++counted) {
        while (at < length && tail[at] <= ' ')
            ++at;
        size = 0;
        while (at < length && tail[at] > ' ') {
            if (size + 1u < sizeof path)
                path[size++] = tail[at];
            ++at;
        }
    }
    path[size] = 0;
    return path;
}

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    DosHandle handle = 0;
    if (dosCreateNew(word(tail, length, 1), &handle) != 0 || dosClose(handle) != 0)
        dosTerminate(1);
    word(tail, length, 2);
    uint8_t attributes = 0;
    while (dosFileAttributes(path, &attributes) != 0) {
    }
    dosTerminate(0);
}
