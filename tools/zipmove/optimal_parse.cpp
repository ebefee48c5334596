#include "optimal_parse.h"

#include "deflate_memory.h"

namespace {

const uint32_t unreached = 0xFFFFFFFFUL;
// The steps' distances follow their lengths in pathSteps.
const uint16_t distanceHalf = 32768;
// Inside a match at least this long the places are searched only for
// matches longer than its rest, and along a short chain: structured text
// (the wider table's CSV and log) is smaller for it than with such a
// match taken whole, for less work than a full search of every place.
// The variants measured are in bench/README.md ("Level 9 inside long
// matches").
const uint16_t longMatch = 32;
// A match of 128 bytes or more is taken whole, as all long matches once
// were: on a run of one repeated line each place inside one would find
// one as long again, comparing up to 258 bytes each time, for several
// times the instructions. Taking only those of 258 whole gives the same
// sizes.
const uint16_t wholeMatch = 128;

MatchList matches;
// Level 9's max chain and nice length; a nice length of 258 rather than
// 128 changes no corpus file but lets a search inside a long match see
// past it.
const MatchLimits searchLimits = {128, 258};
const MatchLimits insideLimits = {8, 258};

// The matches of each searched place in order: their count, then each
// one's length and distance, words in the window's free tail. A parse
// that finds no room for them all leaves the later ones to search again.
struct MatchCache {
    uint32_t at;
    bool complete;
};

MatchCache cache;

void keepMatches()
{
    if (!cache.complete)
        return;
    uint32_t bytes = 2ul + matches.count * 4ul;
    if (cache.at + bytes > windowSize) {
        cache.complete = false;
        return;
    }
    FarSegment window = deflateMemory.window;
    setFarWord(window, static_cast<uint16_t>(cache.at), matches.count);
    for (uint16_t i = 0; i < matches.count; ++i) {
        uint16_t at = static_cast<uint16_t>(cache.at + 2 + i * 4);
        setFarWord(window, at, matches.lengths[i]);
        setFarWord(window, static_cast<uint16_t>(at + 2), matches.distances[i]);
    }
    cache.at += bytes;
}

void readKeptMatches()
{
    FarSegment window = deflateMemory.window;
    matches.count = farWord(window, static_cast<uint16_t>(cache.at));
    for (uint16_t i = 0; i < matches.count; ++i) {
        uint16_t at = static_cast<uint16_t>(cache.at + 2 + i * 4);
        matches.lengths[i] = farWord(window, at);
        matches.distances[i] = farWord(window, static_cast<uint16_t>(at + 2));
    }
    cache.at += 2ul + matches.count * 4ul;
}

// Place k of the span (k from 1) keeps its cost and last step at k - 1.
uint32_t costAt(uint16_t k)
{
    return k == 0 ? 0 : farLong(deflateMemory.pathCosts, static_cast<uint16_t>((k - 1) * 4));
}

uint16_t stepLength(uint16_t k)
{
    return farWord(deflateMemory.pathSteps, static_cast<uint16_t>((k - 1) * 2));
}

uint16_t stepDistance(uint16_t k)
{
    return farWord(deflateMemory.pathSteps, static_cast<uint16_t>(distanceHalf + (k - 1) * 2));
}

void relax(uint16_t k, uint32_t cost, uint16_t length, uint16_t distance)
{
    uint16_t at = static_cast<uint16_t>((k - 1) * 4);
    if (cost >= farLong(deflateMemory.pathCosts, at))
        return;
    setFarLong(deflateMemory.pathCosts, at, cost);
    uint16_t step = static_cast<uint16_t>((k - 1) * 2);
    setFarWord(deflateMemory.pathSteps, step, length);
    setFarWord(deflateMemory.pathSteps, static_cast<uint16_t>(distanceHalf + step), distance);
}

// Every length from the one after the previous listed match up to this
// match's own is offered at this match's distance.
void offerMatches(uint16_t k, uint16_t length, uint32_t base, const ParseCosts& costs, uint16_t shorter)
{
    for (uint16_t i = 0; i < matches.count; ++i) {
        uint16_t distance = matches.distances[i];
        uint32_t atDistance = base + distanceCost(costs, distance);
        for (uint16_t each = static_cast<uint16_t>(shorter + 1); each <= matches.lengths[i] && each <= length; ++each)
            relax(static_cast<uint16_t>(k + each), atDistance + costs.length[each], each, distance);
        shorter = matches.lengths[i];
    }
}


// Past end the path ends where it is cheapest, counting each byte not yet
// reached at the average cost of the bytes before end.
uint16_t bestEnd(uint16_t places, uint16_t reach)
{
    uint32_t average = costAt(places) == unreached ? 0 : costAt(places) / places;
    uint16_t best = places;
    uint32_t bestScore = unreached;
    for (uint16_t k = places; k <= reach; ++k) {
        uint32_t cost = costAt(k);
        if (cost == unreached)
            continue;
        uint32_t score = cost + static_cast<uint32_t>(reach - k) * average;
        if (score < bestScore) {
            bestScore = score;
            best = k;
        }
    }
    return best;
}

} // namespace

ParsedSpan parseSpan(const ParseSpan& span, const ParseCosts& costs, SymbolCounts* counts)
{
    FarSegment window = deflateMemory.window;
    uint16_t places = static_cast<uint16_t>(span.end - span.start);
    uint32_t room = span.filled - span.start;
    uint16_t reach = static_cast<uint16_t>(room < places + maximumMatch - 1ul ? room : places + maximumMatch - 1ul);
    // Every cost unreached: all bits set, a word at a time.
    fillFarWords(deflateMemory.pathCosts, 0, 0xFFFF, static_cast<uint16_t>(reach * 2));
    for (uint16_t place = span.uninserted; place < span.start && !span.again; ++place) {
        if (hasThreeBytes(place, span.filled))
            insertPlace(place, hasFourBytes(place, span.filled));
    }
    // A long match found at one place runs on to runEnd at runDistance:
    // the places inside it are offered its rest and only the matches
    // longer than that, or nothing when it is taken whole (runWhole).
    uint16_t runEnd = 0;
    uint16_t runDistance = 0;
    bool runWhole = false;
    // Every place but those inside a match taken whole is reached (by a
    // literal at least), so each parse searches the same places and finds
    // the same matches.
    bool replay = span.again && span.cacheStart != 0 && cache.complete;
    if (!span.again)
        cache = {span.cacheStart, span.cacheStart != 0};
    else
        cache.at = span.cacheStart;
    for (uint16_t k = 0; k < places; ++k) {
        uint16_t place = static_cast<uint16_t>(span.start + k);
        bool hashable = hasThreeBytes(place, span.filled);
        uint16_t nearest = 0;
        if (span.again) {
            nearest = farWord(deflateMemory.nearestPlaces, static_cast<uint16_t>(k * 2));
        } else if (hashable) {
            nearest = insertPlace(place, hasFourBytes(place, span.filled));
            setFarWord(deflateMemory.nearestPlaces, static_cast<uint16_t>(k * 2), nearest);
        }
        bool inside = k < runEnd;
        if (inside && runWhole)
            continue;
        uint32_t base = costAt(k);
        if (base == unreached)
            continue;
        relax(static_cast<uint16_t>(k + 1), base + costs.literal[farByte(window, place)], 1, 0);
        uint32_t ahead = span.filled - place;
        uint16_t limit = static_cast<uint16_t>(ahead < maximumMatch ? ahead : maximumMatch);
        if (!hashable || limit < minimumMatch)
            continue;
        uint16_t shorter = 2;
        if (inside) {
            uint16_t known = static_cast<uint16_t>(runEnd - k);
            if (known >= minimumMatch) {
                relax(runEnd, base + distanceCost(costs, runDistance) + costs.length[known], known, runDistance);
                shorter = known;
            }
            if (!replay)
                findLongerMatches(place, known, limit, insideLimits, &matches);
        } else if (!replay) {
            findMatches(place, nearest, limit, searchLimits, &matches);
        }
        if (replay)
            readKeptMatches();
        else if (!span.again)
            keepMatches();
        if (matches.count == 0)
            continue;
        offerMatches(k, limit, base, costs, shorter);
        uint16_t longest = matches.lengths[matches.count - 1];
        if (longest >= longMatch) {
            runEnd = static_cast<uint16_t>(k + longest);
            runWhole = longest >= wholeMatch;
            runDistance = matches.distances[matches.count - 1];
        }
    }
    uint16_t last = bestEnd(places, reach);
    uint16_t steps = 0;
    for (uint16_t k = last; k > 0; k = static_cast<uint16_t>(k - stepLength(k)))
        ++steps;
    uint16_t symbol = static_cast<uint16_t>(span.firstSymbol + steps);
    for (uint16_t k = last; k > 0;) {
        uint16_t length = stepLength(k);
        uint16_t distance = stepDistance(k);
        uint16_t value = distance == 0 ? farByte(window, static_cast<uint16_t>(span.start + k - 1)) : length;
        --symbol;
        setFarWord(deflateMemory.symbolValues, static_cast<uint16_t>(symbol * 2), value);
        setFarWord(deflateMemory.symbolDistances, static_cast<uint16_t>(symbol * 2), distance);
        countSymbol(counts, value, distance);
        k = static_cast<uint16_t>(k - length);
    }
    return {steps, last};
}
