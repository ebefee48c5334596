#include "path_parts.h"
#include "path_characters.h"

// Whether one part, from at up to end, names what it says.
static bool partFormsWhole(const char* at, const char* end, const PathLimits& limits)
{
    while (end > at && end[-1] == ' ')
        --end;
    if (end == at)
        return false;
    if (end - at <= 2 && *at == '.' && end[-1] == '.')
        return true;
    uint16_t before = 0;
    uint16_t after = 0;
    uint16_t dots = 0;
    for (; at < end; ++at) {
        if (*at == '.')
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
    const char* at = path.bytes;
    const char* end = at + path.length;
    if (path.length >= 2 && at[1] == ':')
        at += 2;
    // A separator right behind the drive, or at the start, is the root.
    if (at < end && isDirectorySeparator(*at))
        ++at;
    while (at < end) {
        const char* partEnd = at;
        while (partEnd < end && !isDirectorySeparator(*partEnd))
            ++partEnd;
        if (!partFormsWhole(at, partEnd, limits))
            return false;
        // The separator that ends the path leaves no part behind it.
        at = partEnd + 1;
    }
    return true;
}
