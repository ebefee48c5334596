// The parse of a span of the window into literals and matches: the
// cheapest path through it under the given symbol costs, found forward
// place by place over every match length the chains offer.
#ifndef ZIPMOVE_OPTIMAL_PARSE_H
#define ZIPMOVE_OPTIMAL_PARSE_H

#include "parse_costs.h"

// The longest span one parse takes.
const uint16_t parseSpanLimit = 16384;

struct ParseSpan {
    // Window places: the span is [start, end); the window's bytes end at
    // filled, and matches may not pass end.
    uint16_t start;
    uint32_t end;
    uint32_t filled;
    // Where its symbols go in the far symbol arrays.
    uint16_t firstSymbol;
};

// Enters every place of the span into the hash chains, puts the chosen
// symbols in order and counts them; gives how many there are.
uint16_t parseSpan(const ParseSpan& span, const ParseCosts& costs, SymbolCounts* counts);

#endif
