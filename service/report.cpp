#include "report.h"

#include "file_search.h"
#include "plain_name.h"
#include "program_stop.h"

static PathText reportName;
static NumberToken currentNumber;
static PathText fileName;
static PathText directoryList;
static PathText located;
static PathText expanded;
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

// The message's full path, or false when it is not to be had: a number
// that is not a plain name is never looked up, and no name is cut to fit,
// neither a path nor a file name longer than the target keeps whole.
static bool findMessage(TextSpan messageRoot, TextSpan number)
{
    if (!isPlainName(number))
        return false;
    if (2 + number.length > targetNameLimit)
        return false;
    bool whole = join(fileName, literal("M_"), number);
    whole = append(fileName, literal(".MES")) && whole;
    whole = join(directoryList, messageRoot, literal("mail")) && whole;
    whole = appendCharacter(directoryList, number.bytes[5]) && whole;
    whole = appendCharacter(directoryList, '\\') && whole;
    if (!whole)
        return false;
    locateFile(span(fileName), span(directoryList), located);
    if (located.length == 0)
        return false;
    expandPath(span(located), expanded);
    return expanded.length != 0;
}

static bool isReplyLine(const BoundedText<messageLineCapacity>& line)
{
    return line.length >= 2 && line.bytes[0] == 'R' && line.bytes[1] == ':';
}

static const TextSpan replyMark = {"R:", 2};

void appendMessage(TextFile& report, TextFile& messageFile, TextSpan messageRoot, TextSpan number)
{
    if (!findMessage(messageRoot, number)) {
        writeNotFound(report, number);
        return;
    }
    bindFile(messageFile, span(expanded));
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
        if (isReplyLine(messageLine))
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

void writeReport(TextFile& report, TextFile& messageFile, const ServerSettings& settings, ServiceRequest& request)
{
    formReportName(span(settings.outputDir), span(request.requesterTag), reportName);
    bindFile(report, span(reportName));
    createForWriting(report);
    stopOnIoFailure();
    do {
        takeNextNumber(request.numberList, currentNumber);
        if (currentNumber.length != 0) {
            padMessageNumber(currentNumber);
            appendMessage(report, messageFile, span(settings.messageRoot), span(currentNumber));
        }
    } while (request.numberList.length != 0);
    closeFile(report);
    stopOnIoFailure();
}
