// What the compilers of every target give alike, in one place, so that the
// code above reads the same for all of them: the attributes that keep code
// whole or out of line, the caller's place, and the compiler's memory
// functions. What differs by target (its memory model, its calling
// conventions, its vector instructions) is its own target_compiler.h.
#ifndef REQSRV_PLATFORM_COMPILER_H
#define REQSRV_PLATFORM_COMPILER_H

#include <stddef.h>
#include <stdint.h>

// A function kept out of line and whole: no call of it is inlined, cloned or
// changed in its convention, so that its return address names the call.
// clang knows no noipa; noinline is its nearest.
#if defined(__clang__)
#define KEEP_WHOLE __attribute__((noinline))
#else
#define KEEP_WHOLE __attribute__((noipa))
#endif

// A rare path kept out of line, so that the usual one stays short.
#define OUT_OF_LINE __attribute__((noinline))
// A function inlined at every call, whatever the optimisation.
#define ALWAYS_INLINE __attribute__((always_inline)) inline

// The place the running function returns to: just behind its call.
#define CALLER_PLACE() __builtin_return_address(0)
// An empty statement the compiler keeps where it stands. Behind a call that
// ends a function, it keeps the call a call rather than a jump.
#define KEEP_AS_CALL() __asm__ volatile("")

// The compiler's own memory functions: inlined where it can, else the C
// library's on the host and the program's own on DOS. Macros, so that a
// constant count stays one at the call and a small copy becomes a move
// even in a build without optimisation. FIND_BYTE gives the first of count
// bytes that equals value, or null.
#define COPY_BYTES(target, source, count) __builtin_memcpy((target), (source), (count))
#define MOVE_BYTES(target, source, count) __builtin_memmove((target), (source), (count))
#define FIND_BYTE(bytes, value, count) static_cast<const char*>(__builtin_memchr((bytes), (value), (count)))

// How many zero bits stand below the lowest set one; bits is not 0.
ALWAYS_INLINE uint16_t trailingZeroBits(uint64_t bits)
{
    return static_cast<uint16_t>(__builtin_ctzll(bits));
}

#endif
