// What the compiler and the build decide, in one place, so that the code
// above reads the same for both targets: the attributes that keep code whole
// or out of line, the caller's place, the compiler's memory functions, the
// calling convention of the DOS start-up, the far memory's model, and the
// limits the build sets with -D.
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

// What the DOS start-up assembly calls, and is called by, from C++:
// arguments in 4-byte stack slots, popped by the caller, whatever -mregparm
// and -mrtd make of the other functions.
#define DOS_ASSEMBLY_LINKAGE __attribute__((regparm(0), cdecl))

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

// Memory beyond the program's own segment: on DOS a segment, loaded into FS
// for each access (the build sets REQSRV_FAR_SEGMENTS); on the host a
// pointer.
#ifdef REQSRV_FAR_SEGMENTS
typedef uint16_t FarSegment;
#else
typedef uint8_t* FarSegment;
#endif

// The longest path the target takes, the longest command tail it passes a
// child, and the longest file name before its extension and extension that
// it keeps whole: 79, 126, 8 and 3 on DOS, where the build sets them. DOS
// cuts a longer name to 8.3, which names another file.
#ifndef REQSRV_PATH_LIMIT
#define REQSRV_PATH_LIMIT 255
#endif
#ifndef REQSRV_TAIL_LIMIT
#define REQSRV_TAIL_LIMIT 255
#endif
#ifndef REQSRV_NAME_LIMIT
#define REQSRV_NAME_LIMIT 255
#endif
#ifndef REQSRV_EXTENSION_LIMIT
#define REQSRV_EXTENSION_LIMIT 255
#endif
constexpr uint16_t targetPathLimit = REQSRV_PATH_LIMIT;
constexpr uint16_t targetTailLimit = REQSRV_TAIL_LIMIT;
constexpr uint16_t targetNameLimit = REQSRV_NAME_LIMIT;
constexpr uint16_t targetExtensionLimit = REQSRV_EXTENSION_LIMIT;
// Paths, tails and names are held in BoundedText, whose length is one byte.
static_assert(targetPathLimit <= UINT8_MAX && targetTailLimit <= UINT8_MAX && targetNameLimit <= UINT8_MAX,
              "a target limit does not fit a BoundedText's byte-sized capacity");

// The size of a text file's buffer, and so of every write of a report but
// its last: 128 bytes, which fit the DOS program's one segment three times
// over; the host build sets 32 KiB, so that each full buffer is one
// write(2) of the file system's own.
#ifndef REQSRV_TEXT_BLOCK
#define REQSRV_TEXT_BLOCK 128
#endif
constexpr uint16_t targetTextBlock = REQSRV_TEXT_BLOCK;

#endif
