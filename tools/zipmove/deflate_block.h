// One Deflate block over symbols held in far memory: what each of the three
// block types would cost, and the writing of the cheapest.
#ifndef ZIPMOVE_DEFLATE_BLOCK_H
#define ZIPMOVE_DEFLATE_BLOCK_H

#include "deflate_tables.h"

// How often each symbol occurs; the end of block counts once.
struct SymbolCounts {
    uint32_t literals[literalLengthCodes];
    uint32_t distances[distanceCodes];
};

void clearCounts(SymbolCounts* counts);
// Adds the symbols of one to the other, the end of block still once.
void addCounts(SymbolCounts* to, const SymbolCounts& from);
// A literal byte when distance is 0, else a match of value bytes.
void countSymbol(SymbolCounts* counts, uint16_t value, uint16_t distance);

enum BlockType : uint8_t {
    storedBlock,
    fixedBlock,
    dynamicBlock,
};

struct BlockChoice {
    BlockType type;
    uint32_t bits;
};

// The cheapest type for the symbols, in bits with its header. A stored
// block needs its bytes in the window (rawInWindow); phase is how many
// bits of the output's last byte are taken.
BlockChoice chooseBlock(const SymbolCounts& counts, uint32_t rawLength, bool rawInWindow, uint8_t phase);

// The symbols are firstSymbol on in the far symbol arrays; the bytes they
// stand for begin at window place rawStart.
struct BlockSpan {
    uint16_t firstSymbol;
    uint16_t symbolCount;
    uint16_t rawStart;
    uint32_t rawLength;
};

void writeBlock(BlockType type, const SymbolCounts& counts, const BlockSpan& span, bool last);

#endif
