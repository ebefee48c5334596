// The fast levels' parse: at each place the longest match the chains give
// within the level's limits, taken unless the next place has a longer one
// (then a literal goes first), as a match finder with one step of look-ahead.
#ifndef ZIPMOVE_LAZY_PARSE_H
#define ZIPMOVE_LAZY_PARSE_H

#include "optimal_parse.h"

// The bytes one fast parse starts symbols at: two of them fill the fast
// levels' symbol buffer at worst, so that a span can always join the block
// before. Spans of 2 KiB make the corpus 0.05 % larger at -6.
const uint16_t lazySpanLimit = 4096;

// Parses a span of the window, as parseSpan does (span.again unused), for
// a level from 1 to 8.
ParsedSpan lazyParseSpan(const ParseSpan& span, uint8_t level, SymbolCounts* counts);

#endif
