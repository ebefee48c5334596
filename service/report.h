// The report: for each number of the list, in order, a copy of the message
// without its "R:" lines, or a notice that it was not found.
#ifndef REQSRV_SERVICE_REPORT_H
#define REQSRV_SERVICE_REPORT_H

#include "runtime/file_search.h"
#include "service_request.h"
#include "runtime/text_file.h"

// The report's name: outputDir + "!-" + tag.
void formReportName(TextSpan outputDir, TextSpan requesterTag, PathText& name);

// Creates the report of the name, appends an entry per number (using up the
// list), each message found under messageRoot, and closes it. Each message
// is read through messageFile.
void writeReport(TextFile& report, TextFile& messageFile, TextSpan reportName, TextSpan messageRoot,
                 ServiceRequest& request);

// Whether a message's path in the root, "mailN\" and the file name of a
// six-character number behind it, can be formed whole: asked before
// anything is looked up.
bool messageRootFormsWhole(TextSpan messageRoot);

// The entry for one number, brought to messageNumberLength characters: a
// shorter one gets the notice that its message is not found.
enum : uint8_t { messageNumberLength = 6 };
void appendMessage(TextFile& report, TextFile& messageFile, TextSpan messageRoot, TextSpan number);

#endif
