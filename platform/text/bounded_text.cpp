#include "bounded_text.h"

#include "seam/compiler.h"

TextSpan literal(const char* nulTerminated)
{
    uint16_t length = 0;
    while (nulTerminated[length] != 0)
        ++length;
    return TextSpan{nulTerminated, length};
}

// Place counts from 1; a place below 1 counts as 1. Never runs past the end.
TextSpan part(TextSpan text, int place, int count)
{
    if (place < 1)
        place = 1;
    if (count <= 0 || place > text.length)
        return TextSpan{text.bytes, 0};
    int available = text.length - place + 1;
    if (count > available)
        count = available;
    return TextSpan{text.bytes + place - 1, static_cast<uint16_t>(count)};
}

int findText(TextSpan text, TextSpan wanted)
{
    if (wanted.length == 0 || wanted.length > text.length)
        return 0;
    for (int start = 0; start + wanted.length <= text.length; ++start) {
        int matched = 0;
        while (matched < wanted.length && text.bytes[start + matched] == wanted.bytes[matched])
            ++matched;
        if (matched == wanted.length)
            return start + 1;
    }
    return 0;
}

bool storeBytes(char* bytes, uint8_t* length, uint8_t capacity, TextSpan value)
{
    *length = 0;
    return appendBytes(bytes, length, capacity, value);
}

bool appendBytes(char* bytes, uint8_t* length, uint8_t capacity, TextSpan value)
{
    uint16_t room = capacity - *length;
    uint16_t count = value.length < room ? value.length : room;
    // The source may overlap the target when a text is stored from a part of
    // itself; a move copies either way without comparing unrelated places.
    MOVE_BYTES(bytes + *length, value.bytes, count);
    *length = static_cast<uint8_t>(*length + count);
    return count == value.length;
}

bool copyAsPath(TextSpan text, char* path, uint16_t capacity)
{
    if (text.length >= capacity)
        return false;
    for (uint16_t i = 0; i < text.length; ++i) {
        if (text.bytes[i] == 0)
            return false;
        path[i] = text.bytes[i];
    }
    path[text.length] = 0;
    return true;
}
