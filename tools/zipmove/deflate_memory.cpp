#include "deflate_memory.h"
#include "command_options.h"
#include "seam/dos.h"

DeflateMemory deflateMemory;

namespace {

// 64 KiB, one segment: every array is indexed by a 16-bit offset.
const uint16_t arrayParagraphs = 4096;

void layOutSmallest(FarSegment block)
{
    FarSegment* arrays[] = {
        &deflateMemory.window, &deflateMemory.heads, &deflateMemory.chain,
        &deflateMemory.symbolValues, &deflateMemory.symbolDistances,
        &deflateMemory.pathCosts, &deflateMemory.pathSteps,
    };
    uint16_t at = 0;
    for (FarSegment* array : arrays) {
        *array = farSegmentAt(block, at);
        at = static_cast<uint16_t>(at + arrayParagraphs);
    }
    deflateMemory.nearHeads = farSegmentAt(block, at);
    deflateMemory.nearestPlaces = farSegmentAt(block, static_cast<uint16_t>(at + arrayParagraphs / 2));
    // Each fills its array of 32,768 words; the three-byte table half of one.
    deflateMemory.headMask = 0x7FFF;
    deflateMemory.nearHeadMask = 0x3FFF;
    deflateMemory.symbolCapacity = 32768;
}

void layOutFast(FarSegment block)
{
    deflateMemory.window = block;
    deflateMemory.chain = farSegmentAt(block, arrayParagraphs);
    deflateMemory.heads = farSegmentAt(block, 2 * arrayParagraphs);
    deflateMemory.symbolValues = farSegmentAt(block, 2 * arrayParagraphs + 1024u);
    deflateMemory.symbolDistances = farSegmentAt(block, 2 * arrayParagraphs + 2048u);
    // 8,192 heads and symbols: twice as many of either hardly moved the
    // corpus (bench/README.md), for 16 KiB (heads) or 32 KiB (symbols) more.
    deflateMemory.headMask = 0x1FFF;
    // No three-byte table.
    deflateMemory.nearHeadMask = 0;
    deflateMemory.symbolCapacity = 8192;
}

FarSegment block;
uint16_t blockParagraphs;

} // namespace

uint8_t prepareDeflateMemory(uint8_t level)
{
    if (blockParagraphs == 0) {
        if (level == smallestLevel && dosAllocateFar(deflateParagraphs, &block) == 0)
            blockParagraphs = deflateParagraphs;
        else if (dosAllocateFar(fastDeflateParagraphs, &block) == 0)
            blockParagraphs = fastDeflateParagraphs;
        else
            return 0;
    }
    // A later call (the fuzz target makes them) lays the same block out anew.
    if (level == smallestLevel && blockParagraphs == deflateParagraphs) {
        layOutSmallest(block);
        return smallestLevel;
    }
    layOutFast(block);
    return level == smallestLevel ? defaultLevel : level;
}
