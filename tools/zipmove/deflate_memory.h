// The compressor's large tables, in far memory. Level 9 takes seven arrays
// of 64 KiB and two of 32 KiB; the fast levels need only the window, the
// chains, a smaller hash table and a smaller symbol buffer, and leave the
// three-byte table and the arrays of the parse out.
#ifndef ZIPMOVE_DEFLATE_MEMORY_H
#define ZIPMOVE_DEFLATE_MEMORY_H

#include "seam/far_memory.h"

struct DeflateMemory {
    // 32 KiB of history and up to 32 KiB of bytes ahead of it.
    FarSegment window;
    // Per hash of four bytes, the latest window place that had it (0: none).
    FarSegment heads;
    // The same for three bytes, in a smaller table: the nearest place to
    // try for a match of three.
    FarSegment nearHeads;
    // Per place of the span being parsed, the nearest place for a match of
    // three, kept for a second parse of the span (level 9 only).
    FarSegment nearestPlaces;
    // Per window place modulo 32 KiB, the place before it with its hash.
    FarSegment chain;
    // The symbols of the blocks not yet written: a literal byte with
    // distance 0, or a match length with its distance.
    FarSegment symbolValues;
    FarSegment symbolDistances;
    // The parse's cheapest cost to reach each place, and the last step there:
    // its length in the first half, its distance in the second (level 9).
    FarSegment pathCosts;
    FarSegment pathSteps;
    // The hash tables' sizes less one (0: no three-byte table), and how
    // many symbols the buffer holds.
    uint16_t headMask;
    uint16_t nearHeadMask;
    uint16_t symbolCapacity;
};

extern DeflateMemory deflateMemory;

// Level 9's tables, and the fast levels' (176 KiB: the window, the chains,
// a hash table of 8,192 entries and 8,192 symbols).
const uint16_t deflateParagraphs = 7 * 4096u + 2 * 2048u;
const uint16_t fastDeflateParagraphs = 2 * 4096u + 3 * 1024u;

// Asks for the level's tables the first time, and lays them out for it;
// level 9 makes do with the fast levels' when DOS has too little for its
// own, and then deflates at the default level. The level the tables serve,
// or 0 when there is too little memory even for the fast levels.
uint8_t prepareDeflateMemory(uint8_t level);

#endif
