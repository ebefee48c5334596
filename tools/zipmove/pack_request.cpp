#include "pack_request.h"
#include "letter_case.h"
#include "words.h"

namespace {

// The archive operand as written: static working storage, kept off the DOS
// stack of 2,048 bytes.
char operand[pathCapacity];

bool isMoveOption(TextSpan word)
{
    return sameIgnoringCase(word, literal("-m"));
}

// The word with a NUL behind it, leaving room for an added extension.
bool copyWord(TextSpan word, char* path)
{
    return word.length + 5 <= pathCapacity && copyAsPath(word, path, pathCapacity);
}

bool withinPathLimit(const char* path)
{
    return literal(path).length <= targetPathLimit;
}

bool namesUsable(const PackRequest& request)
{
    if (!withinPathLimit(request.archive) || !withinPathLimit(request.temporary) ||
        !withinPathLimit(request.file))
        return false;
    return request.file[nameStart(request.file)] != 0;
}

} // namespace

bool readPackRequest(const char* tail, uint16_t length, PackRequest* request)
{
    TextSpan line{tail, length};
    int count = countWords(line);
    if (count != 2 && count != 3)
        return false;
    if (count == 3 && !isMoveOption(wordOf(line, 1)))
        return false;
    if (count == 2 && wordOf(line, 1).bytes[0] == '-')
        return false;
    request->moveFile = count == 3;
    if (!copyWord(wordOf(line, count - 1), operand) || !copyWord(wordOf(line, count), request->file))
        return false;
    if (!makeArchivePath(operand, request->archive, pathCapacity))
        return false;
    if (!makeTemporaryPath(request->archive, request->temporary, pathCapacity))
        return false;
    return namesUsable(*request);
}
