// Moving a run's answers out of the output directory.
#ifndef REQSRV_SERVEREQ_HAND_ON_H
#define REQSRV_SERVEREQ_HAND_ON_H

#include "text/bounded_text.h"

// Moves every file of output whose name begins with "!-" (the report, its
// archive, and what a packer cut short left of one) into folder, which is
// new and holds none of them; *moved counts them. 0, or the failure of the
// search or of the first move that failed: the rest stays where it is.
uint16_t moveAnswers(TextSpan output, TextSpan folder, uint16_t* moved);

#endif
