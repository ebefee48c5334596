#include "report.h"
#include "runtime/line_copy.h"

#include "runtime/file_search.h"
#include "plain_name.h"
#include "runtime/program_stop.h"
#include "text/path_parts.h"

// The report's working texts: static working storage.
static NumberToken currentNumber;
static PathText fileName;
static PathText directoryList;
static PathText messagePath;
enum : uint8_t { messageLineCapacity = 255 };
static BoundedText<messageLineCapacity> messageLine;

void formReportName(TextSpan outputDir, TextSpan requesterTag, PathText& name)
{
    join(name, outputDir, literal("!-"));
    append(name, requesterTag);
}

static void writeNotFound(TextFile& report, TextSpan number)
{
    writeText(report, literal("Viesti\x84 "));
    writeText(report, number);
    writeText(report, literal(" ei l\x94ydy !"));
    endLine(report);
    stopOnIoFailure();
}

// Gives the message's full path in path, or false when there is none: a
// number that is not a plain name is never looked up, nor one shorter than
// six characters, whose folder the sixth would name, nor one whose file
// name the target cannot hold whole, for no stored message bears it (DOS
// would cut M_1234567.MES to another message's name). A message path
// that cannot be formed whole in the mail folder, or a found message whose
// full path cannot, leaves "path not found" in ioResult: the message may be
// there, and the notice would tell the requester it is not.
static bool findMessage(TextSpan messageRoot, TextSpan number, PathText& path)
{
    if (number.length < messageNumberLength || !isPlainName(number))
        return false;
    bool whole = join(fileName, literal("M_"), number);
    whole = append(fileName, literal(".MES")) && whole;
    if (!whole || !pathFormsWhole(span(fileName)))
        return false;
    // At most 70 + 6 characters: the folder always fits.
    join(directoryList, messageRoot, literal("mail"));
    appendCharacter(directoryList, number.bytes[5]);
    appendCharacter(directoryList, '\\');
    findFullPath(span(fileName), span(directoryList), unformedStops, path);
    return path.length != 0;
}

bool messageRootFormsWhole(TextSpan messageRoot)
{
    return join(messagePath, messageRoot, literal("mail0\\M_000000.MES")) && pathFormsWhole(span(messagePath));
}

// A reply line, which the copy of a message leaves out, begins with "R:".
static const TextSpan replyMark = {"R:", 2};

void appendMessage(TextFile& report, TextFile& messageFile, TextSpan messageRoot, TextSpan number)
{
    bool found = findMessage(messageRoot, number, messagePath);
    stopOnIoFailure();
    if (!found) {
        writeNotFound(report, number);
        return;
    }
    bindFile(messageFile, span(messagePath));
    openForReading(messageFile);
    stopOnIoFailure();

    writeText(report, literal("----- Viesti: #"));
    writeText(report, number);
    writeText(report, literal(" ------"));
    endLine(report);
    stopOnIoFailure();

    for (;;) {
        // Most lines go across in blocks; readLine takes the others.
        copyWholeLines(messageFile, report, replyMark, messageLineCapacity);
        stopOnIoFailure();
        bool ended = atEndOfFile(messageFile);
        stopOnIoFailure();
        if (ended)
            break;
        readLine(messageFile, messageLine);
        stopOnIoFailure();
        if (leavesOut(span(messageLine), replyMark))
            continue;
        writeText(report, span(messageLine));
        endLine(report);
        stopOnIoFailure();
    }

    writeText(report, literal("----------------------------"));
    endLine(report);
    stopOnIoFailure();
    for (int i = 0; i < 3; ++i) {
        endLine(report);
        stopOnIoFailure();
    }
    closeFile(messageFile);
    stopOnIoFailure();
}

void writeReport(TextFile& report, TextFile& messageFile, TextSpan reportName, TextSpan messageRoot,
                 ServiceRequest& request)
{
    bindFile(report, reportName);
    createForWriting(report);
    stopOnIoFailure();
    do {
        takeNextNumber(request.numberList, currentNumber);
        if (currentNumber.length != 0) {
            padMessageNumber(currentNumber);
            appendMessage(report, messageFile, messageRoot, span(currentNumber));
        }
    } while (request.numberList.length != 0);
    closeFile(report);
    stopOnIoFailure();
}
