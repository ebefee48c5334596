/*
 * Cuts the program's own command tail into words, fetching the tail anew for each question.
 */
#include "command_line.h"

#include "seam/dos.h"

static TextSpan commandTail()
{
    TextSpan tail;
    tail.bytes = targetCommandTail(&tail.length);
    return tail;
}

int argumentCount()
{
    return countWords(commandTail());
}

TextSpan argumentText(int n)
{
    return wordOf(commandTail(), n);
}
