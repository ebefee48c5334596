// What the parse expects each symbol to cost, in 1/256 bits: the symbol's
// information content in the counts of the symbols seen before, so that
// the parse weighs symbols by their frequency more finely than whole code
// lengths would.
#ifndef ZIPMOVE_PARSE_COSTS_H
#define ZIPMOVE_PARSE_COSTS_H

#include "deflate_block.h"

const uint16_t costOfBit = 256;

struct ParseCosts {
    uint16_t literal[256];
    // Indexed by match length; its code with the extra bits.
    uint16_t length[maximumMatch + 1];
    // Indexed by distance code; its code with the extra bits.
    uint16_t distance[distanceCodes];
};

// From the counts of earlier symbols; each symbol counts once more.
void costsFromCounts(const SymbolCounts& counts, ParseCosts* costs);
// Before any symbol: the bytes' own frequencies for the literals, the
// fixed code's lengths for the rest.
void costsFromBytes(const uint32_t* byteCounts, ParseCosts* costs);

inline uint16_t distanceCost(const ParseCosts& costs, uint16_t distance)
{
    return costs.distance[distanceCodeOf(distance)];
}

#endif
