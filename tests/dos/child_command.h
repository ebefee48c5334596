// The child a test parent runs: the first word of a text names the
// program, and everything behind that word is the child's tail, in the
// form 4B00h takes (a length byte, the text, a CR).
#ifndef REQSRV_TESTS_DOS_CHILD_COMMAND_H
#define REQSRV_TESTS_DOS_CHILD_COMMAND_H

#include <stdint.h>

struct ChildCommand {
    char program[80];
    uint8_t tail[128];
};

void takeChildCommand(const char* text, uint16_t length, ChildCommand& child);

#endif
