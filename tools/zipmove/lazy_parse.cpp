#include "lazy_parse.h"

#include "deflate_memory.h"

namespace {

struct LazyLimits {
    MatchLimits search;
    // After a match of goodLength the next place's search follows only a
    // quarter of the chain; a match of maxLazy is taken without a look at
    // the next place.
    uint16_t goodLength;
    uint16_t maxLazy;
};

// Levels 1 to 8: {{max chain, nice length}, good length, max lazy}, each
// level more work for fewer bytes than the one before, as the corpus's
// compressed bytes and instructions at each level show
// (compression_bench.py --levels; bench/README.md, "The tuning figures").
// The default's chains of 128 are what the reports need: shorter ones
// let the corpus grow.
const LazyLimits levelLimits[8] = {
    {{4, 8}, 4, 4},
    {{8, 16}, 4, 5},
    {{16, 32}, 4, 6},
    {{32, 32}, 4, 8},
    {{64, 128}, 8, 32},
    {{128, 128}, 8, 32},
    {{256, 258}, 16, 64},
    {{1024, 258}, 32, 128},
};

// How many places at each end of a long match are entered into the chains,
// for less work: the places between would mostly repeat what the chains
// hold. Entering all of them costs instructions at -6 for no smaller
// corpus; entering fewer lets it grow (bench/README.md).
const uint16_t insertedEnds = 100;

MatchList matches;

struct LazyOutput {
    uint16_t symbol;
    SymbolCounts* counts;
};

LazyOutput output;

void emit(uint16_t value, uint16_t distance)
{
    uint16_t at = static_cast<uint16_t>(output.symbol * 2);
    setFarWord(deflateMemory.symbolValues, at, value);
    setFarWord(deflateMemory.symbolDistances, at, distance);
    countSymbol(output.counts, value, distance);
    ++output.symbol;
}

void insertIfHashable(uint16_t place, uint32_t filled)
{
    if (hasThreeBytes(place, filled))
        insertPlaceInChain(place, hasFourBytes(place, filled));
}

struct Found {
    uint16_t length;
    uint16_t distance;
};

// The longest match at the place, entered into the chains first. Matches
// of three are not taken: as they come they cost more, in longer matches
// they stand in the way of, than they save. (The chains still give some,
// where other four bytes share the hash.)
// With known above 0, only a match longer than known is looked for (the
// one the place before has): the chain is walked as for any match, but a
// candidate is compared only where its byte known on agrees. The longest
// found is the same, except where known already passes the search's good
// length (levels 7 and 8): the chain is then never cut short.
Found matchAt(uint16_t place, uint32_t filled, const MatchLimits& search, uint16_t known)
{
    insertIfHashable(place, filled);
    uint32_t ahead = filled - place;
    if (ahead < minimumMatch)
        return {0, 0};
    uint16_t limit = static_cast<uint16_t>(ahead < maximumMatch ? ahead : maximumMatch);
    if (known == 0)
        findMatches(place, 0, limit, search, &matches);
    else
        findLongerMatches(place, known, limit, search, &matches);
    if (matches.count == 0)
        return {0, 0};
    Found found = {matches.lengths[matches.count - 1], matches.distances[matches.count - 1]};
    if (found.length == minimumMatch)
        return {0, 0};
    return found;
}

} // namespace

ParsedSpan lazyParseSpan(const ParseSpan& span, uint8_t level, SymbolCounts* counts)
{
    const LazyLimits& limits = levelLimits[level - 1];
    MatchLimits shortened = {static_cast<uint16_t>(limits.search.maxChain / 4 + 1), limits.search.niceLength};
    FarSegment window = deflateMemory.window;
    output = {span.firstSymbol, counts};
    insertPlacesInChain(span.uninserted, span.start, span.filled);
    uint32_t place = span.start;
    // After many places without a match (bytes that do not repeat) the
    // search runs at every second place, later every fourth; every place
    // still goes into the chains. Bytes that do not repeat cost less work;
    // the texts, which always find matches soon, do not change for it
    // (bench/README.md).
    uint16_t misses = 0;
    while (place < span.end) {
        uint16_t skipMask = misses >= 1024 ? 3 : misses >= 256 ? 1 : 0;
        if ((misses & skipMask) != 0) {
            insertIfHashable(static_cast<uint16_t>(place), span.filled);
            emit(farByte(window, static_cast<uint16_t>(place)), 0);
            ++place;
            ++misses;
            continue;
        }
        Found match = matchAt(static_cast<uint16_t>(place), span.filled, limits.search, 0);
        if (match.length == 0) {
            emit(farByte(window, static_cast<uint16_t>(place)), 0);
            ++place;
            if (misses < 0xFFFF)
                ++misses;
            continue;
        }
        misses = 0;
        // A literal goes first while the next place has the longer match.
        uint32_t inserted = place + 1;
        while (match.length < limits.maxLazy && place + 1 < span.end) {
            const MatchLimits& search = match.length >= limits.goodLength ? shortened : limits.search;
            Found next = matchAt(static_cast<uint16_t>(place + 1), span.filled, search, match.length);
            inserted = place + 2;
            if (next.length > match.length) {
                emit(farByte(window, static_cast<uint16_t>(place)), 0);
                ++place;
                match = next;
                continue;
            }
            break;
        }
        emit(match.length, match.distance);
        uint32_t matchEnd = place + match.length;
        // Inside a long match only the places near its ends go into the
        // chains: the ones between would mostly repeat what they hold.
        uint32_t last = matchEnd < span.end ? matchEnd : span.end;
        if (match.length > 2 * insertedEnds) {
            insertPlacesInChain(inserted, place + insertedEnds < last ? place + insertedEnds : last, span.filled);
            inserted = matchEnd - insertedEnds;
        }
        insertPlacesInChain(inserted, last, span.filled);
        place = matchEnd;
    }
    return {static_cast<uint16_t>(output.symbol - span.firstSymbol), place - span.start};
}
