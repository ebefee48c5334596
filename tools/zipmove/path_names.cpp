#include "path_names.h"

namespace {

bool isSeparator(char character)
{
    return character == '\\' || character == '/' || character == ':';
}

// Where the extension's "." stands in the last part, or the path's length.
uint16_t extensionStart(const char* path)
{
    uint16_t start = nameStart(path);
    uint16_t length = textLength(path);
    for (uint16_t place = start; place < length; ++place)
        if (path[place] == '.')
            return place;
    return length;
}

bool joinInto(char* path, uint16_t capacity, const char* left, uint16_t leftLength,
              const char* right)
{
    uint16_t rightLength = textLength(right);
    if (leftLength + rightLength >= capacity)
        return false;
    for (uint16_t i = 0; i < leftLength; ++i)
        path[i] = left[i];
    for (uint16_t i = 0; i <= rightLength; ++i)
        path[leftLength + i] = right[i];
    return true;
}

char upperCase(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

} // namespace

uint16_t textLength(const char* text)
{
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

uint16_t nameStart(const char* path)
{
    uint16_t start = 0;
    for (uint16_t place = 0; path[place] != 0; ++place)
        if (isSeparator(path[place]))
            start = static_cast<uint16_t>(place + 1);
    return start;
}

bool makeArchivePath(const char* operand, char* path, uint16_t capacity)
{
    uint16_t length = textLength(operand);
    bool hasExtension = extensionStart(operand) < length;
    return joinInto(path, capacity, operand, length, hasExtension ? "" : ".zip");
}

bool makeTemporaryPath(const char* archive, char* path, uint16_t capacity)
{
    return joinInto(path, capacity, archive, extensionStart(archive), ".$$$");
}

bool sameIgnoringCase(const char* left, const char* right, uint16_t length)
{
    for (uint16_t i = 0; i < length; ++i)
        if (upperCase(left[i]) != upperCase(right[i]))
            return false;
    return true;
}

bool samePath(const char* left, const char* right)
{
    uint16_t length = textLength(left);
    return length == textLength(right) && sameIgnoringCase(left, right, length);
}
