#include "deflate_memory.h"
#include "dos.h"

DeflateMemory deflateMemory;

namespace {

const uint16_t arrayParagraphs = 4096;
bool prepared;

}

bool prepareDeflateMemory()
{
    if (prepared)
        return true;
    FarSegment block;
    if (dosAllocateFar(deflateParagraphs, &block) != 0)
        return false;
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
    prepared = true;
    return true;
}
