// Letters as DOS compares names: a to z match A to Z, and every other byte
// (the accented letters of code page 437 among them) only itself.
#ifndef REQSRV_PLATFORM_LETTER_CASE_H
#define REQSRV_PLATFORM_LETTER_CASE_H

#include "bounded_text.h"

char upperCase(char character);
// Same length, and the same bytes once a to z are upper case.
bool sameIgnoringCase(TextSpan left, TextSpan right);

#endif
