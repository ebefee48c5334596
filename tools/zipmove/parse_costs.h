// What the parse expects each symbol to cost, in bits, taken from the code
// lengths that the counts of symbols seen before would give.
#ifndef ZIPMOVE_PARSE_COSTS_H
#define ZIPMOVE_PARSE_COSTS_H

#include "deflate_block.h"

struct ParseCosts {
    uint8_t literal[256];
    // Indexed by match length; its code with the extra bits.
    uint8_t length[maximumMatch + 1];
    // Indexed by distance code; its code with the extra bits.
    uint8_t distance[distanceCodes];
};

// From the counts of earlier symbols; a symbol not seen counts once.
void costsFromCounts(const SymbolCounts& counts, ParseCosts* costs);
// Before any symbol: the bytes' own frequencies for the literals, the
// fixed code's lengths for the rest.
void costsFromBytes(const uint32_t* byteCounts, ParseCosts* costs);

inline uint16_t distanceCost(const ParseCosts& costs, uint16_t distance)
{
    return costs.distance[distanceCodeOf(distance)];
}

#endif
