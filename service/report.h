// The report: for each number of the list, in order, a copy of the message
// without its "R:" lines, or a notice that it was not found.
#ifndef REQSRV_SERVICE_REPORT_H
#define REQSRV_SERVICE_REPORT_H

#include "file_search.h"
#include "server_settings.h"
#include "service_request.h"
#include "text_file.h"

// The report's name: outputDir + "!-" + tag.
void formReportName(TextSpan outputDir, TextSpan requesterTag, PathText& name);

// Creates the report, appends an entry per number (using up the list) and
// closes it. Each message is read through messageFile.
void writeReport(TextFile& report, TextFile& messageFile, const ServerSettings& settings, ServiceRequest& request);

// The entry for one number already brought to six characters.
void appendMessage(TextFile& report, TextFile& messageFile, TextSpan messageRoot, TextSpan number);

#endif
