// Byte strings of fixed capacity, and read-only views of bytes.
#ifndef REQSRV_PLATFORM_BOUNDED_TEXT_H
#define REQSRV_PLATFORM_BOUNDED_TEXT_H

#include <stddef.h>
#include <stdint.h>

// A view of bytes owned elsewhere.
struct TextSpan {
    const char* bytes;
    uint16_t length;
};

template <uint8_t Capacity>
struct BoundedText {
    uint8_t length;
    char bytes[Capacity];
};

TextSpan literal(const char* nulTerminated);
TextSpan part(TextSpan text, int place, int count);
int findText(TextSpan text, TextSpan wanted);

// Whether text begins with the bytes of prefix. Inline, for it is asked of
// every line a copy passes.
inline bool beginsWith(TextSpan text, TextSpan prefix)
{
    if (text.length < prefix.length)
        return false;
    for (uint16_t i = 0; i < prefix.length; ++i) {
        if (text.bytes[i] != prefix.bytes[i])
            return false;
    }
    return true;
}

// Store and append give false when the text did not fit and was cut.
bool storeBytes(char* bytes, uint8_t* length, uint8_t capacity, TextSpan value);
bool appendBytes(char* bytes, uint8_t* length, uint8_t capacity, TextSpan value);

template <uint8_t Capacity>
TextSpan span(const BoundedText<Capacity>& text)
{
    return TextSpan{text.bytes, text.length};
}

template <uint8_t Capacity>
bool store(BoundedText<Capacity>& text, TextSpan value)
{
    return storeBytes(text.bytes, &text.length, Capacity, value);
}

template <uint8_t Capacity>
bool append(BoundedText<Capacity>& text, TextSpan value)
{
    return appendBytes(text.bytes, &text.length, Capacity, value);
}

template <uint8_t Capacity>
bool appendCharacter(BoundedText<Capacity>& text, char character)
{
    return appendBytes(text.bytes, &text.length, Capacity, TextSpan{&character, 1});
}

template <uint8_t Capacity>
void clear(BoundedText<Capacity>& text)
{
    text.length = 0;
}

// Joins left and right into text; false when anything was cut.
template <uint8_t Capacity>
bool join(BoundedText<Capacity>& text, TextSpan left, TextSpan right)
{
    bool whole = store(text, left);
    return append(text, right) && whole;
}

// The text with a NUL behind it, for the DOS functions. False when the text
// holds a NUL of its own or does not fit, so that no other name is used.
bool copyAsPath(TextSpan text, char* path, uint16_t capacity);

#endif
