// What the host's compiler and memory model give the shared code: one flat
// address space, so memory "beyond the program's segment" is a pointer,
// reached by the seam's flat accessors (far_memory.h), and the processor's
// vector instructions where the build has them. Found by the name
// target_compiler.h through the host build's include folders.
#ifndef REQSRV_PLATFORM_HOST_TARGET_COMPILER_H
#define REQSRV_PLATFORM_HOST_TARGET_COMPILER_H

#include <stddef.h>
#include <stdint.h>

// Memory beyond the program's own segment: a pointer.
typedef uint8_t* FarSegment;

#if defined(__SSE2__)
// The top bit of each of 16 byte lanes (a lane of a comparison is 0 or all
// ones) as a 16-bit mask, bit i from lane i: one SSE2 instruction.
#define BYTE_SIGN_MASK16(lanes) __builtin_ia32_pmovmskb128(lanes)
#endif

#endif
