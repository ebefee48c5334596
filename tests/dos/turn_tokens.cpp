// Takes the turn on a directory and gives it back, again and again at
// once, writing the token of each turn's record on a line of its own:
//
//   TURNTOKS DIRECTORY
//
// A node that serves one request after another takes its turns so, and
// others tell its turns apart by their tokens alone. Ends with 0; 1 when a
// turn cannot be taken or its record read.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "runtime/turn.h"

namespace {

const uint16_t turns = 8;
char directory[80];
char record[80];
char token[turnTokenLength];

} // namespace

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    uint16_t at = 0;
    while (at < length && tail[at] == ' ')
        ++at;
    uint16_t size = 0;
    while (at < length && tail[at] != ' ' && size + 10u < sizeof directory)
        directory[size++] = tail[at++];
    directory[size] = 0;
    const char name[] = "!TURN\\WHO";
    for (uint16_t i = 0; i < sizeof name; ++i)
        record[size + i] = name[i];
    for (uint16_t i = 0; i < size; ++i)
        record[i] = directory[i];
    for (uint16_t round = 0; round < turns; ++round) {
        if (awaitTurn(directory) != 0)
            dosTerminate(1);
        DosHandle handle = 0;
        uint16_t count = 0;
        bool read = dosOpenForReading(record, &handle) == 0 && dosRead(handle, token, sizeof token, &count) == 0 &&
                    count == sizeof token;
        (void)dosClose(handle);
        endTurn();
        if (!read)
            dosTerminate(1);
        for (char digit : token)
            dosConsoleOutput(static_cast<uint8_t>(digit));
        dosConsoleOutput('\r');
        dosConsoleOutput('\n');
    }
    dosTerminate(0);
}
