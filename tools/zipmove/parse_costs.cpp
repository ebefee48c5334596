#include "parse_costs.h"

#include "huffman_code.h"

namespace {

const uint8_t longestCode = 15;

uint32_t smoothedLiterals[literalLengthCodes];
uint32_t smoothedDistances[distanceCodes];
uint8_t literalLengths[literalLengthCodes];
uint8_t distanceLengths[distanceCodes];

void fillLengthCosts(const uint8_t* lengths, ParseCosts* costs)
{
    for (uint16_t length = 0; length < minimumMatch; ++length)
        costs->length[length] = 0;
    for (uint16_t length = minimumMatch; length <= maximumMatch; ++length) {
        uint8_t code = lengthCodeOf(length);
        costs->length[length] = static_cast<uint8_t>(lengths[endOfBlock + 1 + code] + lengthExtraBits[code]);
    }
}

} // namespace

void costsFromCounts(const SymbolCounts& counts, ParseCosts* costs)
{
    for (uint16_t i = 0; i < literalLengthCodes; ++i)
        smoothedLiterals[i] = counts.literals[i] + 1;
    for (uint16_t i = 0; i < distanceCodes; ++i)
        smoothedDistances[i] = counts.distances[i] + 1;
    buildCodeLengths(smoothedLiterals, literalLengthCodes, longestCode, literalLengths);
    buildCodeLengths(smoothedDistances, distanceCodes, longestCode, distanceLengths);
    for (uint16_t i = 0; i < 256; ++i)
        costs->literal[i] = literalLengths[i];
    fillLengthCosts(literalLengths, costs);
    for (uint16_t code = 0; code < distanceCodes; ++code)
        costs->distance[code] = static_cast<uint8_t>(distanceLengths[code] + distanceExtraBits[code]);
}

void costsFromBytes(const uint32_t* byteCounts, ParseCosts* costs)
{
    for (uint16_t i = 0; i < literalLengthCodes; ++i)
        smoothedLiterals[i] = (i < 256 ? byteCounts[i] : 0) + 1;
    buildCodeLengths(smoothedLiterals, 256, longestCode, literalLengths);
    for (uint16_t i = 0; i < 256; ++i)
        costs->literal[i] = literalLengths[i];
    for (uint16_t i = endOfBlock; i < literalLengthCodes; ++i)
        literalLengths[i] = fixedLiteralLength(i);
    fillLengthCosts(literalLengths, costs);
    for (uint16_t code = 0; code < distanceCodes; ++code)
        costs->distance[code] = static_cast<uint8_t>(5 + distanceExtraBits[code]);
}
