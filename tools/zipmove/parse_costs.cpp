#include "parse_costs.h"

namespace {

uint16_t literalCosts[literalLengthCodes];
uint16_t distanceCosts[distanceCodes];

// 256 times the base-2 logarithm of a value from 1 on, by squaring the
// mantissa (kept below 2 as a 15-bit fraction) once for every bit.
uint32_t scaledLog2(uint32_t value)
{
    // The highest set bit: one instruction (bsr on the 386) rather than a
    // loop of up to 31 shifts, for counts are mostly small.
    uint8_t top = static_cast<uint8_t>(31 - __builtin_clz(value));
    uint32_t mantissa = top >= 15 ? value >> (top - 15) : value << (15 - top);
    uint32_t result = static_cast<uint32_t>(top) << 8;
    for (uint16_t bit = 0x80; bit != 0; bit = static_cast<uint16_t>(bit >> 1)) {
        mantissa = (mantissa * mantissa) >> 15;
        if (mantissa >= 0x10000ul) {
            mantissa >>= 1;
            result |= bit;
        }
    }
    return result;
}

// Each symbol's cost when it occurs count + 1 times out of all of them,
// but at least the one bit that any code gives it: a byte that fills the
// data would else cost so little that a literal run beat every match.
void informationOf(const uint32_t* counts, uint16_t symbols, uint16_t* costs)
{
    uint32_t total = 0;
    for (uint16_t i = 0; i < symbols; ++i)
        total += counts[i] + 1;
    uint32_t whole = scaledLog2(total);
    for (uint16_t i = 0; i < symbols; ++i) {
        uint32_t cost = whole - scaledLog2(counts[i] + 1);
        costs[i] = static_cast<uint16_t>(cost < costOfBit ? costOfBit : cost);
    }
}

void fillLengthCosts(const uint16_t* codeCosts, ParseCosts* costs)
{
    for (uint16_t length = 0; length < minimumMatch; ++length)
        costs->length[length] = 0;
    for (uint16_t length = minimumMatch; length <= maximumMatch; ++length) {
        uint8_t code = lengthCodeOf(length);
        costs->length[length] = static_cast<uint16_t>(codeCosts[endOfBlock + 1 + code] + lengthExtraBits[code] * costOfBit);
    }
}

} // namespace

void costsFromCounts(const SymbolCounts& counts, ParseCosts* costs)
{
    informationOf(counts.literals, literalLengthCodes, literalCosts);
    informationOf(counts.distances, distanceCodes, distanceCosts);
    for (uint16_t i = 0; i < 256; ++i)
        costs->literal[i] = literalCosts[i];
    fillLengthCosts(literalCosts, costs);
    for (uint16_t code = 0; code < distanceCodes; ++code)
        costs->distance[code] = static_cast<uint16_t>(distanceCosts[code] + distanceExtraBits[code] * costOfBit);
}

void costsFromBytes(const uint32_t* byteCounts, ParseCosts* costs)
{
    informationOf(byteCounts, 256, literalCosts);
    for (uint16_t i = 0; i < 256; ++i)
        costs->literal[i] = literalCosts[i];
    // These entries must be in place before fillLengthCosts reads them.
    for (uint16_t i = endOfBlock; i < literalLengthCodes; ++i)
        literalCosts[i] = static_cast<uint16_t>(fixedLiteralLength(i) * costOfBit);
    fillLengthCosts(literalCosts, costs);
    // The fixed code's distance codes are 5 bits each.
    for (uint16_t code = 0; code < distanceCodes; ++code)
        costs->distance[code] = static_cast<uint16_t>((5 + distanceExtraBits[code]) * costOfBit);
}
