#include "match_finder.h"

#include "deflate_memory.h"

namespace {

const uint16_t hashMask = 0x7FFF;
const uint16_t placeMask = 0x7FFF;
const uint16_t noPlace = 0;

// How far a chain is followed, and a length good enough to stop at.
const uint16_t chainLimit = 1024;
const uint16_t goodEnough = 258;

uint16_t hashAt(uint16_t place)
{
    FarSegment window = deflateMemory.window;
    uint16_t hash = farByte(window, place);
    hash = static_cast<uint16_t>((hash << 5) ^ farByte(window, static_cast<uint16_t>(place + 1)));
    hash = static_cast<uint16_t>((hash << 5) ^ farByte(window, static_cast<uint16_t>(place + 2)));
    return static_cast<uint16_t>(hash & hashMask);
}

uint16_t wordPlace(uint16_t index)
{
    return static_cast<uint16_t>(index * 2);
}

void rebase(FarSegment table)
{
    for (uint32_t i = 0; i < 32768; ++i) {
        uint16_t at = wordPlace(static_cast<uint16_t>(i));
        uint16_t value = farWord(table, at);
        setFarWord(table, at, value >= windowHalf ? static_cast<uint16_t>(value - windowHalf) : noPlace);
    }
}

} // namespace

void startMatchFinder()
{
    for (uint32_t i = 0; i < 32768; ++i)
        setFarWord(deflateMemory.heads, wordPlace(static_cast<uint16_t>(i)), noPlace);
}

void insertPlace(uint16_t place)
{
    uint16_t head = wordPlace(hashAt(place));
    setFarWord(deflateMemory.chain, wordPlace(place & placeMask), farWord(deflateMemory.heads, head));
    setFarWord(deflateMemory.heads, head, place);
}

void findMatches(uint16_t place, uint16_t limit, MatchList* list)
{
    list->count = 0;
    if (limit < 3)
        return;
    FarSegment window = deflateMemory.window;
    FarSegment chain = deflateMemory.chain;
    uint16_t lowest = place > windowHalf ? static_cast<uint16_t>(place - windowHalf) : 1;
    uint16_t best = 2;
    uint16_t candidate = farWord(chain, wordPlace(place & placeMask));
    for (uint16_t left = chainLimit; left > 0 && candidate >= lowest && candidate < place; --left) {
        if (farByte(window, static_cast<uint16_t>(candidate + best)) ==
            farByte(window, static_cast<uint16_t>(place + best))) {
            uint16_t length = farMatchLength(window, candidate, place, limit);
            if (length > best) {
                best = length;
                list->lengths[list->count] = length;
                list->distances[list->count] = static_cast<uint16_t>(place - candidate);
                ++list->count;
                if (length >= limit || length >= goodEnough)
                    return;
            }
        }
        uint16_t next = farWord(chain, wordPlace(candidate & placeMask));
        if (next >= candidate)
            return;
        candidate = next;
    }
}

void rebaseMatchFinder()
{
    rebase(deflateMemory.heads);
    rebase(deflateMemory.chain);
}
