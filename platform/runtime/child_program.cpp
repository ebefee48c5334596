/*
 * Hands DOS the program's path, its counted tail and two file control blocks parsed from the
 * tail's start, then splits the child's end word into kind and code.
 */
#include "child_program.h"

#include "seam/dos.h"

enum : uint8_t { carriageReturn = 0x0D };

// What DOS is handed is static working storage.
static char programPath[targetPathLimit + 1];
// Length byte, text, carriage return.
static uint8_t tailBlock[1 + targetTailLimit + 1];
static FileControlBlock firstBlock;
static FileControlBlock secondBlock;

static void clearBlock(FileControlBlock& block)
{
    for (uint8_t& byte : block.bytes)
        byte = 0;
}

uint16_t runProgram(TextSpan program, TextSpan tail, ChildEnd* end)
{
    end->kind = childEndedNormally;
    end->code = 0;
    uint16_t pathLength = program.length < targetPathLimit ? program.length : targetPathLimit;
    for (uint16_t i = 0; i < pathLength; ++i)
        programPath[i] = program.bytes[i];
    programPath[pathLength] = 0;

    uint16_t tailLength = tail.length < targetTailLimit ? tail.length : targetTailLimit;
    tailBlock[0] = static_cast<uint8_t>(tailLength);
    for (uint16_t i = 0; i < tailLength; ++i)
        tailBlock[1 + i] = static_cast<uint8_t>(tail.bytes[i]);
    // The count leaves the carriage return out: a tail of A B is stored as 3, A, space, B, 0Dh.
    tailBlock[1 + tailLength] = carriageReturn;

    // The blocks are static and may still hold the names of an earlier run.
    clearBlock(firstBlock);
    clearBlock(secondBlock);
    const char* text = reinterpret_cast<const char*>(tailBlock + 1);
    uint16_t taken = dosParseFileName(text, &firstBlock);
    dosParseFileName(text + taken, &secondBlock);

    if (uint16_t failed = dosExecute(programPath, tailBlock, &firstBlock, &secondBlock))
        return failed;
    uint16_t ended = dosChildEnd();
    // The high byte is the kind, the low one the code: 0103h gives 1 and 3.
    end->kind = static_cast<uint8_t>(ended >> 8);
    end->code = static_cast<uint8_t>(ended);
    return 0;
}
