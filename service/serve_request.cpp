#include "serve_request.h"

#include "answer_commit.h"
#include "runtime/command_line.h"
#include "seam/core_callbacks.h"
#include "runtime/interrupt_vectors.h"
#include "packing.h"
#include "runtime/program_stop.h"
#include "runtime/turn.h"
#include "seam/dos_codes.h"
#include "text/path_characters.h"
#include "report.h"
#include "server_settings.h"
#include "service_request.h"

// The run's data: static working storage.
static ServerSettings settings;
static ServiceRequest request;
static PathText reportName;
// The request; then init.srv, each message and the old archive in turn; the report.
static TextFile requestFile;
static TextFile workFile;
static TextFile reportFile;
static char turnDirectory[targetPathLimit + 1];

// Runs that write into one output directory take turns on it, whatever
// directory each started in. The directory is the output directory up to
// its last "\", "/" or ":": what a line of 70 characters has behind that
// is the start of the report's own name. Nothing left is the current one.
static const char* formTurnDirectory(TextSpan outputDir)
{
    uint16_t length = outputDir.length;
    while (length > 0) {
        char last = outputDir.bytes[length - 1];
        if (endsDirectoryOrDrive(last))
            break;
        --length;
    }
    // At most 70 characters: the copy always fits.
    (void)copyAsPath(TextSpan{outputDir.bytes, length}, turnDirectory, sizeof turnDirectory);
    return turnDirectory;
}

// A directory that is not there gives no turn, and the report's create in
// it stops the run before anything is written; any other failure to take
// the turn is the run's stop, as a file operation's.
static uint16_t awaitOutputTurn(TextSpan outputDir)
{
    uint16_t code = awaitTurn(formTurnDirectory(outputDir));
    return code == codeFileNotFound || code == codePathNotFound ? 0 : code;
}

// A path that cannot be formed whole fails as "path not found", which the
// caller's check then stops on.
static void failUnlessWhole(bool whole)
{
    if (!whole)
        raiseIoFailure(codePathNotFound);
}

void serveRequest()
{
    installHandlers();
    if (argumentCount() != 1)
        endProgram(0);
    readServerSettings(workFile, settings);
    // A directory that cannot be formed whole would name another one: the
    // run stops before it looks into either. The output directory is asked
    // with the shortest name put into it, the archive of an empty tag.
    failUnlessWhole(archivePlaceFormsWhole(span(settings.outputDir), TextSpan{"", 0}) &&
                    messageRootFormsWhole(span(settings.messageRoot)));
    stopOnIoFailure();
    raiseIoFailure(awaitOutputTurn(span(settings.outputDir)));
    stopOnIoFailure();
    readServiceRequest(requestFile, argumentText(1), request);
    formReportName(span(settings.outputDir), span(request.requesterTag), reportName);
    // So is the archive's place, before the report is written.
    failUnlessWhole(archivePlaceFormsWhole(span(settings.outputDir), span(request.requesterTag)));
    stopOnIoFailure();
    writeReport(reportFile, workFile, span(reportName), span(settings.messageRoot), request);
    packReport(workFile, span(settings.outputDir), span(request.requesterTag), span(reportName));
    // The request goes last, once its answer is on the disk.
    commitAnswer(workFile, span(reportName));
    eraseFile(requestFile);
    stopOnIoFailure();
    endProgram(0);
}

const char* outputTurnDirectory()
{
    installHandlers();
    readServerSettings(workFile, settings);
    return formTurnDirectory(span(settings.outputDir));
}

void programMain()
{
    serveRequest();
}
