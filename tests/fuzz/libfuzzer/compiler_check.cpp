// Built by the test suite's configure step with the fuzz flags: a compiler
// that links it has libFuzzer and the sanitizers' run-time libraries.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t)
{
    return 0;
}
