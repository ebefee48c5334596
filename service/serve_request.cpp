#include "serve_request.h"

#include "command_line.h"
#include "interrupt_vectors.h"
#include "packing.h"
#include "program_stop.h"
#include "report.h"
#include "server_settings.h"
#include "service_request.h"
#include "core_callbacks.h"

static ServerSettings settings;
static ServiceRequest request;
// The request; then init.srv, each message and the old archive in turn; the report.
static TextFile requestFile;
static TextFile workFile;
static TextFile reportFile;

void serveRequest()
{
    installHandlers();
    if (argumentCount() != 1)
        endProgram(0);
    dosAwaitTurn();
    readServerSettings(workFile, settings);
    readServiceRequest(requestFile, argumentText(1), request);
    writeReport(reportFile, workFile, settings, request);
    packReport(workFile, span(settings.outputDir), span(request.requesterTag));
    eraseFile(requestFile);
    stopOnIoFailure();
    endProgram(0);
}

void programMain()
{
    serveRequest();
}
