#include "service_request.h"

#include "plain_name.h"
#include "runtime/program_stop.h"

void collectRequesterTag(TextSpan line, BoundedText<6>& tag)
{
    clear(tag);
    int first = findText(line, literal("<")) + 2;
    TextSpan rest = part(line, first, line.length);
    if (first > line.length)
        return;
    int run = 0;
    while (run < rest.length && rest.bytes[run] != ' ')
        ++run;
    store(tag, part(rest, 1, run));
    makePlainName(tag);
}

// A list cut at its capacity inside a token loses that token: its last
// digits are gone, and what is left would name another message.
static void dropCutToken(BoundedText<255>& list, LineCut lineCut)
{
    if (!lineCut.cut || lineCut.firstDropped == ' ')
        return;
    while (list.length > 0 && list.bytes[list.length - 1] != ' ')
        --list.length;
}

void readServiceRequest(TextFile& file, TextSpan name, ServiceRequest& request)
{
    // Static working storage: on the DOS stack this line alone would more
    // than double the run's deepest use.
    static BoundedText<255> requesterLine;
    bindFile(file, name);
    openForReading(file);
    stopOnIoFailure();
    readLine(file, requesterLine);
    stopOnIoFailure();
    collectRequesterTag(span(requesterLine), request.requesterTag);
    LineCut lineCut = readLine(file, request.numberList);
    stopOnIoFailure();
    dropCutToken(request.numberList, lineCut);
    closeFile(file);
    stopOnIoFailure();
}

void takeNextNumber(BoundedText<255>& numberList, NumberToken& token)
{
    TextSpan list = span(numberList);
    int start = 1;
    while (start <= list.length && list.bytes[start - 1] == ' ')
        ++start;
    int end = start;
    while (end <= list.length && list.bytes[end - 1] != ' ')
        ++end;
    store(token, part(list, start, end - start));
    // The list keeps what follows the token, from the space that ended it.
    store(numberList, part(list, end, list.length));
    if (token.length == 0)
        clear(numberList);
}

void padMessageNumber(NumberToken& token)
{
    if (token.length >= 6)
        return;
    uint8_t zeros = static_cast<uint8_t>(6 - token.length);
    for (uint8_t i = token.length; i > 0; --i)
        token.bytes[i - 1 + zeros] = token.bytes[i - 1];
    for (uint8_t i = 0; i < zeros; ++i)
        token.bytes[i] = '0';
    token.length = 6;
}
