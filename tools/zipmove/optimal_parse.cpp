#include "optimal_parse.h"

#include "deflate_memory.h"

namespace {

const uint32_t unreached = 0xFFFFFFFFUL;
// The steps' distances follow their lengths in pathSteps.
const uint16_t distanceHalf = 32768;
// A match at least this long is taken whole: the places inside it are not
// parsed again, which saves their searches. Parsing them makes the corpus
// 0.08 % smaller in 14 % more instructions; taking matches of 16 whole
// makes it 3.2 % larger.
const uint16_t longMatch = 32;

MatchList matches;
// Level 9's max chain and nice length: chains of 64 make the corpus 0.7 %
// larger, of 256 0.06 % smaller; a nice length of 258 changes nothing.
const MatchLimits searchLimits = {128, 128};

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
void offerMatches(uint16_t k, uint16_t length, uint32_t base, const ParseCosts& costs)
{
    uint16_t shorter = 2;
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
    for (uint16_t k = 1; k <= reach; ++k)
        setFarLong(deflateMemory.pathCosts, static_cast<uint16_t>((k - 1) * 4), unreached);
    for (uint16_t place = span.uninserted; place < span.start && !span.again; ++place) {
        if (hasThreeBytes(place, span.filled))
            insertPlace(place, hasFourBytes(place, span.filled));
    }
    // Inside a long match the next places are not parsed: that match is
    // taken as it is.
    uint16_t skip = 0;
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
        if (skip > 0) {
            --skip;
            continue;
        }
        uint32_t base = costAt(k);
        if (base == unreached)
            continue;
        relax(static_cast<uint16_t>(k + 1), base + costs.literal[farByte(window, place)], 1, 0);
        uint32_t ahead = span.filled - place;
        uint16_t limit = static_cast<uint16_t>(ahead < maximumMatch ? ahead : maximumMatch);
        if (!hashable || limit < minimumMatch)
            continue;
        findMatches(place, nearest, limit, searchLimits, &matches);
        if (matches.count == 0)
            continue;
        offerMatches(k, limit, base, costs);
        uint16_t longest = matches.lengths[matches.count - 1];
        if (longest >= longMatch)
            skip = static_cast<uint16_t>(longest - 1);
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
