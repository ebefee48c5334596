// Reading a variable of the program's environment block.
#ifndef REQSRV_PLATFORM_ENVIRONMENT_H
#define REQSRV_PLATFORM_ENVIRONMENT_H

#include "text/bounded_text.h"

// The value of the first entry that begins with the name (cut to 31
// characters, a to z in upper case) and "=", cut to 255; empty without one.
// Gives the first character cut off, or 0 when the value is whole.
char environmentValue(TextSpan name, BoundedText<255>& value);

#endif
