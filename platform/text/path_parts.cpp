#include "path_parts.h"
#include "path_characters.h"

// Whether one part, between separators, names what it says.
static bool partFormsWhole(TextSpan part, const PathLimits& limits)
{
    uint16_t length = part.length;
    while (length > 0 && part.bytes[length - 1] == ' ')
        --length;
    if (length == 0)
        return false;
    if (length <= 2 && part.bytes[0] == '.' && part.bytes[length - 1] == '.')
        return true;
    uint16_t before = 0;
    uint16_t after = 0;
    uint16_t dots = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (part.bytes[i] == '.')
            ++dots;
        else if (dots == 0)
            ++before;
        else
            ++after;
    }
    if (dots > 1 && limits.extension < limits.name)
        return false;
    return before <= limits.name && after <= limits.extension;
}

bool pathFormsWholeWithin(TextSpan path, const PathLimits& limits)
{
    if (path.length > limits.path)
        return false;
    uint16_t place = path.length >= 2 && path.bytes[1] == ':' ? 2 : 0;
    // A separator right behind the drive, or at the start, is the root.
    if (place < path.length && isDirectorySeparator(path.bytes[place]))
        ++place;
    while (place < path.length) {
        uint16_t end = place;
        while (end < path.length && !isDirectorySeparator(path.bytes[end]))
            ++end;
        if (!partFormsWhole(TextSpan{path.bytes + place, static_cast<uint16_t>(end - place)}, limits))
            return false;
        // The separator that ends the path leaves no part behind it.
        place = static_cast<uint16_t>(end + 1);
    }
    return true;
}
