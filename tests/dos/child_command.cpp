/*
 * One index passes through the text once, so the tail starts where the name stopped.
 */
#include "child_command.h"

void takeChildCommand(const char* text, uint16_t length, ChildCommand& child)
{
    uint16_t at = 0;
    while (at < length && text[at] == ' ')
        ++at;
    uint16_t nameLength = 0;
    while (at < length && text[at] != ' ' && nameLength < sizeof child.program - 1)
        child.program[nameLength++] = text[at++];
    child.program[nameLength] = 0;
    uint8_t tailLength = 0;
    // The space behind the name stays: "A B" gives 2, " B", CR. With 126 characters the tail's 128
    // bytes are full.
    while (at < length && tailLength < 126)
        child.tail[1 + tailLength++] = static_cast<uint8_t>(text[at++]);
    child.tail[0] = tailLength;
    child.tail[1 + tailLength] = '\r';
}
