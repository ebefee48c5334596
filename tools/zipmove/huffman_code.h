// Huffman codes for Deflate: code lengths no longer than a limit, and the
// canonical codes that the lengths define.
#ifndef ZIPMOVE_HUFFMAN_CODE_H
#define ZIPMOVE_HUFFMAN_CODE_H

#include "deflate_tables.h"

// The literal/length alphabet, the largest that buildCodeLengths is given.
const uint16_t largestAlphabet = literalLengthCodes;
// The longest code Deflate can send: 15 bits, as its code lengths run from
// 0 to 15; buildCodes takes no longer ones.
const uint8_t longestDeflateCode = 15;

// Gives every symbol with a count a length of at most limit bits and every
// other symbol 0. The code is always complete: with fewer than two counted
// symbols, the first symbols take the places of the missing ones.
void buildCodeLengths(const uint32_t* counts, uint16_t symbols, uint8_t limit, uint8_t* lengths);

// The canonical codes of the lengths, bit-reversed, as Deflate sends them
// from the low bit up.
void buildCodes(const uint8_t* lengths, uint16_t symbols, uint16_t* codes);

#endif
