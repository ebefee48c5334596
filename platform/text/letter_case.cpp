/*
 * Both texts are folded to upper case a byte at a time while they are compared, so neither is
 * changed or copied.
 */
#include "letter_case.h"

char upperCase(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

bool sameIgnoringCase(TextSpan left, TextSpan right)
{
    if (left.length != right.length)
        return false;
    for (uint16_t i = 0; i < left.length; ++i)
        if (upperCase(left.bytes[i]) != upperCase(right.bytes[i]))
            return false;
    return true;
}
