// How a fuzz target reports a broken property: the bytes it expected and
// the bytes it got, then abort, so that libFuzzer keeps the input.
#ifndef REQSRV_TESTS_FUZZ_FUZZ_CHECK_H
#define REQSRV_TESTS_FUZZ_FUZZ_CHECK_H

#include <string>

#include "text/bounded_text.h"

void require(bool condition, const char* what);
void requireSame(const char* what, const std::string& expected, const std::string& actual);

std::string textOf(TextSpan text);

template <uint8_t Capacity>
std::string textOf(const BoundedText<Capacity>& text)
{
    return std::string(text.bytes, text.length);
}

#endif
