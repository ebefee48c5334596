// The words of the command tail: runs of characters above 32, with no
// quoting; every character from 0 to 32 separates words.
#ifndef REQSRV_PLATFORM_COMMAND_LINE_H
#define REQSRV_PLATFORM_COMMAND_LINE_H

#include "bounded_text.h"

int countWords(TextSpan line);
// Word n (from 1) of the line, whole; empty when the line has fewer words.
TextSpan wordOf(TextSpan line, int n);

int argumentCount();
TextSpan argumentText(int n);

#endif
