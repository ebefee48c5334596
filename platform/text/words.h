// The words of a command tail: runs of characters above 32, with no
// quoting; every character from 0 to 32 separates words.
#ifndef REQSRV_PLATFORM_WORDS_H
#define REQSRV_PLATFORM_WORDS_H

#include "bounded_text.h"

int countWords(TextSpan line);
// Word n (from 1) of the line, whole; empty when the line has fewer words.
TextSpan wordOf(TextSpan line, int n);

#endif
