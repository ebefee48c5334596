// The answer on the disk before the request is erased: whatever of it the
// run leaves in the output directory, the archive and the report, is
// committed with the folder's entries, so that a power cut after the
// request is gone cannot take the answer with it.
#ifndef REQSRV_SERVICE_ANSWER_COMMIT_H
#define REQSRV_SERVICE_ANSWER_COMMIT_H

#include "text/bounded_text.h"
#include "runtime/text_file.h"

// Commits the archive reportName + ".zip" and the report reportName, each
// when it is there (through file, opened for reading), then the folder that
// holds them. A failure stops the program with its code.
void commitAnswer(TextFile& file, TextSpan reportName);

#endif
