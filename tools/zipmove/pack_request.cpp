#include "pack_request.h"

namespace {

const uint8_t wordLimit = 3;

struct TailWord {
    const char* bytes;
    uint16_t length;
};

TailWord tailWords[wordLimit];
char operand[pathCapacity];

bool isBlank(char character)
{
    return static_cast<uint8_t>(character) <= 32;
}

// Gives how many words the tail holds; more than the limit count as one more.
uint8_t cutWords(const char* tail, uint16_t length)
{
    uint8_t count = 0;
    uint16_t place = 0;
    while (place < length) {
        if (isBlank(tail[place])) {
            ++place;
            continue;
        }
        if (count == wordLimit)
            return wordLimit + 1;
        uint16_t start = place;
        while (place < length && !isBlank(tail[place]))
            ++place;
        tailWords[count] = TailWord{tail + start, static_cast<uint16_t>(place - start)};
        ++count;
    }
    return count;
}

bool isMoveOption(const TailWord& word)
{
    return word.length == 2 && word.bytes[0] == '-' && (word.bytes[1] == 'm' || word.bytes[1] == 'M');
}

// The word with a NUL behind it, leaving room for an added extension.
bool copyWord(const TailWord& word, char* path)
{
    if (word.length + 5 > pathCapacity)
        return false;
    for (uint16_t i = 0; i < word.length; ++i)
        path[i] = word.bytes[i];
    path[word.length] = 0;
    return true;
}

bool withinPathLimit(const char* path)
{
    return textLength(path) <= targetPathLimit;
}

bool namesUsable(const PackRequest& request)
{
    if (!withinPathLimit(request.archive) || !withinPathLimit(request.temporary) ||
        !withinPathLimit(request.file))
        return false;
    if (request.file[nameStart(request.file)] == 0)
        return false;
    if (samePath(request.archive, request.file))
        return false;
    return !samePath(request.temporary, request.archive) && !samePath(request.temporary, request.file);
}

} // namespace

bool readPackRequest(const char* tail, uint16_t length, PackRequest* request)
{
    uint8_t count = cutWords(tail, length);
    if (count == 3 && !isMoveOption(tailWords[0]))
        return false;
    if (count == 2 && tailWords[0].bytes[0] == '-')
        return false;
    if (count != 2 && count != 3)
        return false;
    request->moveFile = count == 3;
    const TailWord& archiveWord = tailWords[count - 2];
    const TailWord& fileWord = tailWords[count - 1];
    if (!copyWord(archiveWord, operand) || !copyWord(fileWord, request->file))
        return false;
    if (!makeArchivePath(operand, request->archive, pathCapacity))
        return false;
    if (!makeTemporaryPath(request->archive, request->temporary, pathCapacity))
        return false;
    return namesUsable(*request);
}
