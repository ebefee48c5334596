/*
 * Derives paths by joining the front of a given path to a short ending. Two scans find the cut:
 * where the last part begins, and where its first dot stands. A result that does not fit leaves
 * the output untouched.
 */
#include "path_names.h"
#include "text/letter_case.h"
#include "text/path_characters.h"

namespace {

// Where the extension's "." stands in the last part, or the path's length.
uint16_t extensionStart(const char* path)
{
    uint16_t start = nameStart(path);
    uint16_t length = literal(path).length;
    // The first dot counts, not the last: "A.B.ZIP" gives 1, so its temporary name is "A.$$$".
    // Dots in directory names lie before start.
    for (uint16_t place = start; place < length; ++place)
        if (path[place] == '.')
            return place;
    return length;
}

bool joinInto(char* path, uint16_t capacity, const char* left, uint16_t leftLength,
              const char* right)
{
    uint16_t rightLength = literal(right).length;
    // Equality fails too, for the NUL needs a place.
    if (leftLength + rightLength >= capacity)
        return false;
    for (uint16_t i = 0; i < leftLength; ++i)
        path[i] = left[i];
    for (uint16_t i = 0; i <= rightLength; ++i)
        path[leftLength + i] = right[i];
    return true;
}

} // namespace

uint16_t nameStart(const char* path)
{
    uint16_t start = 0;
    for (uint16_t place = 0; path[place] != 0; ++place)
        if (endsDirectoryOrDrive(path[place]))
            start = static_cast<uint16_t>(place + 1);
    return start;
}

bool makeArchivePath(const char* operand, char* path, uint16_t capacity)
{
    uint16_t length = literal(operand).length;
    // A final dot is enough: "A." stays as it is.
    bool hasExtension = extensionStart(operand) < length;
    return joinInto(path, capacity, operand, length, hasExtension ? "" : ".zip");
}

bool makeTemporaryPath(const char* archive, char* path, uint16_t capacity)
{
    return joinInto(path, capacity, archive, extensionStart(archive), ".$$$");
}

bool makeFolderPath(const char* path, char* folder, uint16_t capacity)
{
    // The separator is kept: "C:\A\F.TXT" is cut at 5, giving "C:\A\".
    return joinInto(folder, capacity, path, nameStart(path), "");
}
