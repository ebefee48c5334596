// Characters that DOS takes in a file name with no special meaning: letters,
// digits, bytes 128 to 255 and ! # $ % & ' ( ) - @ ^ _ ` { } ~. Anything
// else (separators, wildcards, ".", controls) could make a name reach
// another file or another word of a command line.
#ifndef REQSRV_SERVICE_PLAIN_NAME_H
#define REQSRV_SERVICE_PLAIN_NAME_H

#include "text/bounded_text.h"

bool isPlainNameCharacter(char character);
bool isPlainName(TextSpan text);
// Every character that is not plain becomes "_".
template <uint8_t Capacity>
void makePlainName(BoundedText<Capacity>& text)
{
    for (uint8_t i = 0; i < text.length; ++i) {
        if (!isPlainNameCharacter(text.bytes[i]))
            text.bytes[i] = '_';
    }
}

#endif
