// Moving a run's answers out of the output directory.
#ifndef REQSRV_SERVEREQ_HAND_ON_H
#define REQSRV_SERVEREQ_HAND_ON_H

#include "text/bounded_text.h"

// An answer's name: "!-" first (a report, or its archive), but no packer's
// temporary file ("!-TAG.$$$", "!-TAG.$01" and so on), which the packer
// that left it takes up again and which is never anyone's answer.
bool isAnswerName(const char* name);

// Moves every answer of output into folder, which is new and holds none of
// them, and with leftovers every "!-" file; *moved counts them. 0, or the
// failure of the search or of the first move that failed: the rest stays
// where it is.
uint16_t moveAnswers(TextSpan output, TextSpan folder, uint16_t* moved, bool leftovers);

#endif
