// The compressor's large tables, in far memory: seven arrays of 64 KiB and
// two of 32 KiB.
#ifndef ZIPMOVE_DEFLATE_MEMORY_H
#define ZIPMOVE_DEFLATE_MEMORY_H

#include "far_memory.h"

struct DeflateMemory {
    // 32 KiB of history and up to 32 KiB of bytes ahead of it.
    FarSegment window;
    // Per hash of four bytes, the latest window place that had it (0: none).
    FarSegment heads;
    // The same for three bytes, in a smaller table: the nearest place to
    // try for a match of three.
    FarSegment nearHeads;
    // Per place of the span being parsed, the nearest place for a match of
    // three, kept for a second parse of the span.
    FarSegment nearestPlaces;
    // Per window place modulo 32 KiB, the place before it with its hash.
    FarSegment chain;
    // The symbols of the blocks not yet written: a literal byte with
    // distance 0, or a match length with its distance.
    FarSegment symbolValues;
    FarSegment symbolDistances;
    // The parse's cheapest cost to reach each place, and the last step there:
    // its length in the first half, its distance in the second.
    FarSegment pathCosts;
    FarSegment pathSteps;
};

extern DeflateMemory deflateMemory;

const uint16_t deflateParagraphs = 7 * 4096u + 2 * 2048u;

// Asks for the tables the first time; false when there is too little memory.
bool prepareDeflateMemory();

#endif
