// Texts of the program as std::string and back, for the tests.
#ifndef REQSRV_TESTS_TEXT_HELPERS_H
#define REQSRV_TESTS_TEXT_HELPERS_H

#include "text/bounded_text.h"

#include <string>

inline TextSpan of(const std::string& text)
{
    return TextSpan{text.data(), static_cast<uint16_t>(text.size())};
}

inline std::string text(TextSpan span)
{
    return std::string(span.bytes, span.length);
}

template <uint8_t Capacity>
std::string text(const BoundedText<Capacity>& bounded)
{
    return text(span(bounded));
}

#endif
