// The program's own command tail, cut into words.
#ifndef REQSRV_PLATFORM_COMMAND_LINE_H
#define REQSRV_PLATFORM_COMMAND_LINE_H

#include "text/bounded_text.h"
#include "text/words.h"

int argumentCount();
TextSpan argumentText(int n);

#endif
