/*
 * Holds the base values and extra bits of Deflate's length and distance codes, and inverts them
 * into lookup tables, so that finding a symbol's code takes an index instead of a search.
 */
#include "deflate_tables.h"

const uint16_t lengthBase[29] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
};
const uint8_t lengthExtraBits[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
};
const uint16_t distanceBase[30] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
    513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577,
};
const uint8_t distanceExtraBits[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
};
const uint8_t codeLengthOrder[codeLengthCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15,
};

uint8_t lengthCodes[256];
uint8_t distanceCodesByPlace[512];

void prepareDeflateTables()
{
    for (uint8_t code = 0; code < 28; ++code) {
        uint16_t first = lengthBase[code];
        uint16_t count = static_cast<uint16_t>(1u << lengthExtraBits[code]);
        // Code 27 runs from 227 to 258 here and so claims 258 as well; the line after the loops
        // gives 258 its own code 28 and has to follow them.
        for (uint16_t i = 0; i < count; ++i)
            lengthCodes[first - minimumMatch + i] = code;
    }
    lengthCodes[maximumMatch - minimumMatch] = 28;
    // Entry by entry rather than distance by distance: 768 steps, not 32768.
    for (uint8_t code = 0; code < distanceCodes; ++code) {
        uint32_t first = distanceBase[code];
        uint32_t last = first + (1ul << distanceExtraBits[code]) - 1;
        for (uint32_t distance = first; distance <= last && distance <= 256; ++distance)
            distanceCodesByPlace[distance - 1] = code;
        if (last <= 256)
            continue;
        // Code 16 covers 257 to 384, which is entry 2 alone, stored at 258. Code 29 ends at entry
        // 255, the table's last.
        uint32_t from = first > 256 ? first : 257;
        for (uint32_t entry = (from - 1) >> 7; entry <= (last - 1) >> 7; ++entry)
            distanceCodesByPlace[256 + entry] = code;
    }
}

// Symbols 286 and 287 get 8 bits too, which makes the code complete.
uint8_t fixedLiteralLength(uint16_t symbol)
{
    if (symbol < 144)
        return 8;
    if (symbol < 256)
        return 9;
    return symbol < 280 ? 7 : 8;
}
