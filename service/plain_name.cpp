/*
 * Sorts a byte by its range first, then by a short list of signs.
 */
#include "plain_name.h"

bool isPlainNameCharacter(char character)
{
    // Where char is signed, bytes from 128 up would be negative without this cast.
    uint8_t code = static_cast<uint8_t>(character);
    if (code >= 128)
        return true;
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
        return true;
    static const char allowed[] = "!#$%&'()-@^_`{}~";
    for (const char* c = allowed; *c != 0; ++c) {
        if (*c == character)
            return true;
    }
    return false;
}

bool isPlainName(TextSpan text)
{
    for (uint16_t i = 0; i < text.length; ++i) {
        if (!isPlainNameCharacter(text.bytes[i]))
            return false;
    }
    // An empty text counts as plain too.
    return true;
}
