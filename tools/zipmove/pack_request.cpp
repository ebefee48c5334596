/*
 * Turns the command tail into a request in steps that feed each other: the options come off first,
 * the rest must be two words, and the temporary name is built from the finished archive path. A
 * false return can leave the request partly filled.
 */
#include "pack_request.h"
#include "command_options.h"
#include "text/words.h"

namespace {

// The archive operand as written: static working storage.
char operand[pathCapacity];

// The word with a NUL behind it, leaving room for an added extension.
bool copyWord(TextSpan word, char* path)
{
    // The 5 are a four-character extension and the NUL, so a word may have up to targetPathLimit
    // characters.
    return word.length + 5 <= pathCapacity && copyAsPath(word, path, pathCapacity);
}

bool withinPathLimit(const char* path)
{
    return literal(path).length <= targetPathLimit;
}

bool namesUsable(const PackRequest& request)
{
    // The added extension can break the limit: an archive word of targetPathLimit characters
    // without one still fits its array, but ends 4 over.
    if (!withinPathLimit(request.archive) || !withinPathLimit(request.temporary) ||
        !withinPathLimit(request.file))
        return false;
    return request.file[nameStart(request.file)] != 0;
}

} // namespace

bool readPackRequest(const char* tail, uint16_t length, PackRequest* request)
{
    CommandOptions options;
    TextSpan line;
    if (!readCommandOptions(TextSpan{tail, length}, &options, &line))
        return false;
    request->moveFile = options.moveFile;
    request->help = options.help;
    request->level = options.level;
    if (options.help)
        return true;
    if (countWords(line) != 2)
        return false;
    if (!copyWord(wordOf(line, 1), operand) || !copyWord(wordOf(line, 2), request->file))
        return false;
    if (!makeArchivePath(operand, request->archive, pathCapacity))
        return false;
    if (!makeTemporaryPath(request->archive, request->temporary, pathCapacity))
        return false;
    return namesUsable(*request);
}
