// The fast levels' parse: at each place the longest match the chains give
// within the level's limits, taken unless the next place has a longer one
// (then a literal goes first), as a match finder with one step of look-ahead.
#ifndef ZIPMOVE_LAZY_PARSE_H
#define ZIPMOVE_LAZY_PARSE_H

#include "optimal_parse.h"

// The bytes one fast parse starts symbols at: two spans fill the fast
// levels' symbol buffer at worst, so a span always has room to join the one
// before in a block. Spans of twice the size never could; spans of half
// the size end blocks where they need not. Both make the corpus larger at
// -6 (bench/README.md, "The tuning figures").
const uint16_t lazySpanLimit = 4096;

// Parses a span of the window, as parseSpan does (span.again unused), for
// a level from 1 to 8.
ParsedSpan lazyParseSpan(const ParseSpan& span, uint8_t level, SymbolCounts* counts);

#endif
