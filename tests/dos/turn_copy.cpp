// A node's step in a test of turns between DOS sessions: takes the turn on
// a directory, runs a child in it, copies the file the child left to a name
// of its own, and gives the turn back, so that no other node's run can
// replace the file in between.
//
//   TURNCOPY DIRECTORY FROM TO PROGRAM [TAIL]
//
// The child's first word names the request it serves: when that file is
// still there after the child, nothing was served and nothing is copied.
// Ends with 0; 1 when the turn cannot be taken, 2 when the copy fails, 3
// when the request was not served.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "runtime/turn.h"
#include "child_command.h"

namespace {

ChildCommand child;
FileControlBlock blocks[2];
char words[3][80];
char buffer[512];

// The next word of the tail into word, and where the rest begins.
uint16_t takeWord(const char* tail, uint16_t length, uint16_t at, char* word)
{
    while (at < length && tail[at] == ' ')
        ++at;
    uint16_t size = 0;
    while (at < length && tail[at] != ' ' && size < 79)
        word[size++] = tail[at++];
    word[size] = 0;
    return at;
}

bool copyFile(const char* from, const char* to)
{
    DosHandle source = 0;
    DosHandle target = 0;
    if (dosOpenForReading(from, &source) != 0)
        return false;
    if (dosCreateNew(to, &target) != 0) {
        dosClose(source);
        return false;
    }
    bool whole = true;
    for (;;) {
        uint16_t count = 0;
        uint16_t written = 0;
        if (dosRead(source, buffer, sizeof buffer, &count) != 0) {
            whole = false;
            break;
        }
        if (count == 0)
            break;
        if (dosWrite(target, buffer, count, &written) != 0 || written != count) {
            whole = false;
            break;
        }
    }
    whole = dosClose(target) == 0 && whole;
    dosClose(source);
    return whole;
}

} // namespace

void programMain()
{
    uint16_t length = 0;
    const char* tail = targetCommandTail(&length);
    uint16_t at = 0;
    for (char* word : words)
        at = takeWord(tail, length, at, word);
    takeChildCommand(tail + at, static_cast<uint16_t>(length - at), child);
    if (awaitTurn(words[0]) != 0)
        dosTerminate(1);
    (void)dosExecute(child.program, child.tail, &blocks[0], &blocks[1]);
    char request[80];
    takeWord(reinterpret_cast<const char*>(child.tail + 1), child.tail[0], 0, request);
    uint8_t attributes = 0;
    uint8_t code = 3;
    if (dosFileAttributes(request, &attributes) != 0)
        code = copyFile(words[1], words[2]) ? 0 : 2;
    endTurn();
    dosTerminate(code);
}
