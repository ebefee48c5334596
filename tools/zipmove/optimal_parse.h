// The parse of a span of the window into literals and matches: the
// cheapest path through it under the given symbol costs, found forward
// place by place over every match length the chains offer.
#ifndef ZIPMOVE_OPTIMAL_PARSE_H
#define ZIPMOVE_OPTIMAL_PARSE_H

#include "match_finder.h"
#include "parse_costs.h"

// The most places one parse starts symbols at; its last match may run on
// by up to 257 bytes, and all of them have room in the path arrays (64 KiB
// of four-byte costs).
const uint16_t parseSpanLimit = 16384 - maximumMatch;

struct ParseSpan {
    // Window places: symbols start in [start, end); the window's bytes end
    // at filled, where matches end at the latest.
    uint16_t start;
    uint32_t end;
    uint32_t filled;
    // The places from here to start, passed by the last match of the span
    // before, still go into the chains.
    uint16_t uninserted;
    // Where its symbols go in the far symbol arrays.
    uint16_t firstSymbol;
    // A second parse of the same span: its places are in the chains already.
    bool again;
    // Window bytes from cacheStart to the window's end are free (the whole
    // file is in the window): the first parse keeps each place's matches
    // there and the later ones read them back (0: none).
    uint32_t cacheStart;
};

struct ParsedSpan {
    uint16_t symbols;
    // The bytes they stand for: from start to at least end.
    uint32_t length;
};

// Puts the chosen symbols in order and counts them.
ParsedSpan parseSpan(const ParseSpan& span, const ParseCosts& costs, SymbolCounts* counts);

#endif
