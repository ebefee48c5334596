// The fixed alphabets of Deflate: how match lengths and distances map to
// codes and extra bits, and the fixed Huffman code lengths.
#ifndef ZIPMOVE_DEFLATE_TABLES_H
#define ZIPMOVE_DEFLATE_TABLES_H

#include <stddef.h>
#include <stdint.h>

const uint16_t endOfBlock = 256;
const uint16_t literalLengthCodes = 286;
const uint16_t distanceCodes = 30;
const uint16_t codeLengthCodes = 19;
const uint16_t minimumMatch = 3;
const uint16_t maximumMatch = 258;
const uint16_t maximumDistance = 32768;

extern const uint16_t lengthBase[29];
extern const uint8_t lengthExtraBits[29];
extern const uint16_t distanceBase[30];
extern const uint8_t distanceExtraBits[30];
// The order in which a dynamic block's header lists the code-length code.
extern const uint8_t codeLengthOrder[codeLengthCodes];

// Fills the lookup tables below; called before any of them is read.
void prepareDeflateTables();

// Indexed by length - 3; distances up to 256 by distance - 1, longer ones
// (whose codes step by at least 128) by (distance - 1) / 128 + 256.
extern uint8_t lengthCodes[256];
extern uint8_t distanceCodesByPlace[512];

// The length code (0 for 257) of a match length from 3 to 258; inline, as
// every symbol counted or written asks for it.
inline uint8_t lengthCodeOf(uint16_t length)
{
    return lengthCodes[length - minimumMatch];
}

// The distance code of a distance from 1 to 32768.
inline uint8_t distanceCodeOf(uint16_t distance)
{
    uint16_t place = static_cast<uint16_t>(distance - 1);
    return place < 256 ? distanceCodesByPlace[place] : distanceCodesByPlace[256 + (place >> 7)];
}

// The fixed block's code length of a literal/length symbol (distances: 5).
uint8_t fixedLiteralLength(uint16_t symbol);

#endif
