// Finding earlier copies of the bytes at a window place: hash chains over
// the four bytes that start each place, followed back at most 32 KiB, and
// for matches of three (level 9 only) the nearest place that starts with
// the same three.
// Window places are offsets in deflateMemory.window.
#ifndef ZIPMOVE_MATCH_FINDER_H
#define ZIPMOVE_MATCH_FINDER_H

#include <stddef.h>
#include <stdint.h>

#include "seam/compiler.h"

const uint32_t windowSize = 65536;
const uint16_t windowHalf = 32768;

// Every match longer than the ones before it, nearest first: a length
// between two listed ones is at the distance of the longer. At most one
// for each length from 3 to 258.
struct MatchList {
    uint16_t count;
    uint16_t lengths[256];
    uint16_t distances[256];
};

// One search's limits: it follows at most maxChain links of the chain and
// ends at the first match of niceLength bytes.
struct MatchLimits {
    uint16_t maxChain;
    uint16_t niceLength;
};

// Whether a place's first three bytes are in the window (filled is where
// its bytes end), as its hash needs, and whether its first four are, as
// its chain needs.
ALWAYS_INLINE bool hasThreeBytes(uint32_t place, uint32_t filled)
{
    return place + 3ul <= filled;
}
ALWAYS_INLINE bool hasFourBytes(uint32_t place, uint32_t filled)
{
    return place + 4ul <= filled;
}

// Empties the hash chains for a new stream.
void startMatchFinder();
// Enters the place into its chain; the three bytes after it must be in
// the window (fourBytes), or at least two, which leaves it out of the
// chains. Gives the nearest earlier place whose first three bytes hash
// as this one's do (0 for none), for findMatches.
uint16_t insertPlace(uint16_t place, bool fourBytes);
// The same for tables without the three-byte one (the fast levels'): the
// place goes into its chain only.
void insertPlaceInChain(uint16_t place, bool fourBytes);
// Each place from from up to to, as far as three bytes from each are in
// the window (filled is where its bytes end).
void insertPlacesInChain(uint32_t from, uint32_t to, uint32_t filled);
// The matches of the bytes at place with earlier inserted places, none
// longer than limit; place must be inserted. Once the longest match so far
// is 32 bytes the rest of the chain is followed only a quarter as far.
void findMatches(uint16_t place, uint16_t nearestThree, uint16_t limit, const MatchLimits& limits,
                 MatchList* list);
// Only the matches longer than known, a length that one match of the
// place is known to have (the rest of a longer match before it): the chain
// is followed as findMatches does, but a candidate is compared whole only
// where the byte past known matches.
void findLongerMatches(uint16_t place, uint16_t known, uint16_t limit, const MatchLimits& limits, MatchList* list);
// The window's upper half has moved to the lower one: chains follow.
void rebaseMatchFinder();

#endif
