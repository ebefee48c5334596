// Compiled by the configure step with DOS flags: a compiler that takes it
// can build the real-mode programs. Their flags are GNU g++'s, and clang's
// -m16 code differs, so another compiler is refused here.
#if defined(__clang__) || !defined(__GNUC__)
#error "not GNU g++"
#endif

int dosCompilerCheck(int value)
{
    return value + 1;
}
