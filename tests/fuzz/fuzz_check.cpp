/*
 * Ends the process with a message on standard error when a checked property does not hold; a check
 * that holds returns without output.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

// Printable bytes as they are, every other one as \xHH.
static std::string shown(const std::string& bytes)
{
    std::string text = "\"";
    // Taken as unsigned, a byte from 0x80 up fails the range test and prints as two digits: 0x80
    // gives \x80, where a signed char could give \xFFFFFF80.
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + "\" (" + std::to_string(bytes.size()) + " bytes)";
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void requireSame(const char* what, const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return;
    std::fprintf(stderr, "property broken: %s\n  expected %s\n  got      %s\n", what, shown(expected).c_str(),
                 shown(actual).c_str());
    std::abort();
}

std::string textOf(TextSpan text)
{
    return std::string(text.bytes, text.length);
}
