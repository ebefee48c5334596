// Standard output (06h) and standard error (40h on handle 2).
#include "seam/dos.h"
#include "host_deferred_break.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

using namespace host;

// A program ended by a break shows nothing more, as after Ctrl-C on DOS.
void dosConsoleOutput(uint8_t character)
{
    if (breakDeferred())
        return;
    // The console has no failure on DOS: a character that a closed or
    // full output does not take is lost, as it would be there.
    while (write(STDOUT_FILENO, &character, 1) < 0 && errno == EINTR) {
    }
}

void dosErrorOutput(const char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t put = write(STDERR_FILENO, text, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        text += put;
        length -= static_cast<size_t>(put);
    }
}
