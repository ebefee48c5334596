#include "match_finder.h"

#include "deflate_memory.h"
#include "deflate_tables.h"

namespace {

// The chain keeps one link per place of the 32 KiB a match can reach back.
const uint16_t placeMask = 0x7FFF;
// A search never goes down to place 0 (lowest in findMatches), so 0 can
// stand for none.
const uint16_t noPlace = 0;

// The good length within one search: once the longest match found so far
// is this long, the rest of the chain is followed only a quarter as far,
// as a longer match found further down seldom pays for the search. The
// corpus without the cut and with one at 16, at -6 and -9, is in
// bench/README.md ("The tuning figures").
const uint16_t searchGoodLength = 32;

// One load while the four bytes lie in the segment.
uint32_t fourBytesAt(uint16_t place)
{
    FarSegment window = deflateMemory.window;
    if (place <= 0xFFFC)
        return farLong(window, place);
    uint32_t bytes = farByte(window, place);
    bytes |= static_cast<uint32_t>(farByte(window, static_cast<uint16_t>(place + 1))) << 8;
    bytes |= static_cast<uint32_t>(farByte(window, static_cast<uint16_t>(place + 2))) << 16;
    bytes |= static_cast<uint32_t>(farByte(window, static_cast<uint16_t>(place + 3))) << 24;
    return bytes;
}

// Multiplying by about 2^32 over the golden ratio spreads every byte over
// the high bits, taken from bit 17 up; the mask keeps as many as the table
// has entries (32,768 or 8,192; the three bytes' table 16,384, from bit 18).
const uint32_t hashMultiplier = 2654435761ul;

uint16_t hashOfFour(uint32_t bytes)
{
    return static_cast<uint16_t>(((bytes * hashMultiplier) >> 17) & deflateMemory.headMask);
}

uint16_t hashOfThree(uint32_t bytes)
{
    return static_cast<uint16_t>((((bytes & 0xFFFFFFul) * hashMultiplier) >> 18) & deflateMemory.nearHeadMask);
}

uint16_t wordPlace(uint16_t index)
{
    return static_cast<uint16_t>(index * 2);
}

// Places in the upper half move down by it; the others become noPlace.
// Without a branch: the top bit, spread over the word, masks the rest.
void rebase(FarSegment table, uint16_t entries)
{
    for (uint32_t at = 0; at < entries * 2ul; at += 2) {
        uint16_t value = farWord(table, static_cast<uint16_t>(at));
        uint16_t kept = static_cast<uint16_t>(0u - (value >> 15));
        setFarWord(table, static_cast<uint16_t>(at), static_cast<uint16_t>(value & (windowHalf - 1u) & kept));
    }
}

void clear(FarSegment table, uint16_t entries)
{
    fillFarWords(table, 0, noPlace, entries);
}

void addMatch(MatchList* list, uint16_t length, uint16_t distance)
{
    list->lengths[list->count] = length;
    list->distances[list->count] = distance;
    ++list->count;
}

} // namespace

void startMatchFinder()
{
    clear(deflateMemory.heads, deflateMemory.headMask + 1u);
    if (deflateMemory.nearHeadMask != 0)
        clear(deflateMemory.nearHeads, deflateMemory.nearHeadMask + 1u);
}

void insertPlaceInChain(uint16_t place, bool fourBytes)
{
    if (!fourBytes) {
        setFarWord(deflateMemory.chain, wordPlace(place & placeMask), noPlace);
        return;
    }
    // Four bytes in the window: they lie in the segment, one load.
    uint16_t head = wordPlace(hashOfFour(farLong(deflateMemory.window, place)));
    setFarWord(deflateMemory.chain, wordPlace(place & placeMask), farWord(deflateMemory.heads, head));
    setFarWord(deflateMemory.heads, head, place);
}

void insertPlacesInChain(uint32_t from, uint32_t to, uint32_t filled)
{
    for (uint32_t place = from; place < to && hasThreeBytes(place, filled); ++place)
        insertPlaceInChain(static_cast<uint16_t>(place), hasFourBytes(place, filled));
}

uint16_t insertPlace(uint16_t place, bool fourBytes)
{
    uint32_t bytes = fourBytesAt(place);
    uint16_t nearHead = wordPlace(hashOfThree(bytes));
    uint16_t nearestThree = farWord(deflateMemory.nearHeads, nearHead);
    setFarWord(deflateMemory.nearHeads, nearHead, place);
    if (!fourBytes) {
        setFarWord(deflateMemory.chain, wordPlace(place & placeMask), noPlace);
        return nearestThree;
    }
    uint16_t head = wordPlace(hashOfFour(bytes));
    setFarWord(deflateMemory.chain, wordPlace(place & placeMask), farWord(deflateMemory.heads, head));
    setFarWord(deflateMemory.heads, head, place);
    return nearestThree;
}

namespace {

// Follows the place's chain for matches longer than best, adding each
// one longer than the one before.
ALWAYS_INLINE void followChain(uint16_t place, uint16_t lowest, uint16_t best, uint16_t limit, const MatchLimits& limits,
                 MatchList* list)
{
    FarSegment window = deflateMemory.window;
    FarSegment chain = deflateMemory.chain;
    // Places along a chain only go down, so after the first one a single
    // bound ends it; the byte that must match for a longer match is read
    // once for each length reached.
    uint16_t candidate = farWord(chain, wordPlace(place & placeMask));
    if (candidate < lowest || candidate >= place || limits.maxChain == 0)
        return;
    uint16_t left = limits.maxChain;
    uint8_t wanted = farByte(window, static_cast<uint16_t>(place + best));
    for (;;) {
        candidate = farChainScan(window, chain, candidate, lowest, best, wanted, &left);
        if (candidate == noPlace)
            return;
        uint16_t length = farMatchLength(window, candidate, place, limit);
        if (length > best) {
            if (best < searchGoodLength && length >= searchGoodLength)
                left = static_cast<uint16_t>(left / 4 + 1);
            best = length;
            addMatch(list, length, static_cast<uint16_t>(place - candidate));
            if (length >= limit || length >= limits.niceLength)
                return;
            wanted = farByte(window, static_cast<uint16_t>(place + best));
        }
        if (--left == 0)
            return;
        uint16_t next = farWord(chain, wordPlace(candidate & placeMask));
        if (next >= candidate || next < lowest)
            return;
        candidate = next;
    }
}

uint16_t lowestPlace(uint16_t place)
{
    return place > windowHalf ? static_cast<uint16_t>(place - windowHalf) : 1;
}

} // namespace

void findMatches(uint16_t place, uint16_t nearestThree, uint16_t limit, const MatchLimits& limits,
                 MatchList* list)
{
    list->count = 0;
    if (limit < minimumMatch)
        return;
    uint16_t lowest = lowestPlace(place);
    uint16_t best = minimumMatch - 1;
    if (nearestThree >= lowest && nearestThree < place) {
        uint16_t length = farMatchLength(deflateMemory.window, nearestThree, place, limit);
        if (length >= minimumMatch) {
            best = length;
            addMatch(list, length, static_cast<uint16_t>(place - nearestThree));
            if (length >= limit || length >= limits.niceLength)
                return;
        }
    }
    followChain(place, lowest, best, limit, limits, list);
}

void findLongerMatches(uint16_t place, uint16_t known, uint16_t limit, const MatchLimits& limits, MatchList* list)
{
    list->count = 0;
    if (known >= limit || known >= limits.niceLength)
        return;
    followChain(place, lowestPlace(place), known, limit, limits, list);
}

void rebaseMatchFinder()
{
    rebase(deflateMemory.heads, deflateMemory.headMask + 1u);
    rebase(deflateMemory.chain, placeMask + 1u);
    if (deflateMemory.nearHeadMask != 0)
        rebase(deflateMemory.nearHeads, deflateMemory.nearHeadMask + 1u);
}
