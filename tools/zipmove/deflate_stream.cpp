#include "deflate_stream.h"
#include "runtime/turn.h"

#include "bit_output.h"
#include "crc32.h"
#include "deflate_block.h"
#include "deflate_memory.h"
#include "match_finder.h"
#include "lazy_parse.h"

namespace {

// One DOS read per 2 KiB, into a buffer in the program's own data.
const uint16_t readStep = 2048;
// Level 9's first span is parsed this many times more, each under the
// costs of the parse before; while the whole file is in the window they
// take the first parse's matches from the room behind it rather than
// search again. Fewer repeats leave the first span's costs, and so every
// later span's, further from the file's own and the corpus larger; more
// gain little for their work (bench/README.md, "The tuning figures").
const uint8_t firstSpanRepeats = 5;

struct StreamState {
    DosHandle input;
    uint32_t size;
    // Window places: where its bytes end and where the next span starts.
    uint32_t filled;
    uint32_t start;
    // Places below this one are in the hash chains.
    uint32_t inserted;
    uint8_t level;
    uint16_t spanLimit;
    bool readFailed;
    DeflateResult* result;
};

// The block gathered so far, its symbols from 0 in the symbol arrays.
struct PendingBlock {
    uint16_t symbols;
    uint16_t rawStart;
    uint32_t rawLength;
    bool rawInWindow;
    // Its cost as chooseBlock gave it when the last span joined it, at
    // the output's bit phase then (knownBits false: not known).
    bool knownBits;
    uint32_t bits;
};

StreamState stream;
PendingBlock pending;
SymbolCounts pendingCounts;
SymbolCounts spanCounts;
SymbolCounts mergedCounts;
ParseCosts costs;
uint32_t byteCounts[256];
uint8_t readBuffer[readStep];

// Fills the window up to its end or the file's.
void fillWindow()
{
    while (stream.filled < windowSize && stream.result->bytesIn < stream.size && !stream.readFailed) {
        uint32_t room = windowSize - stream.filled;
        uint32_t left = stream.size - stream.result->bytesIn;
        uint32_t want = room < left ? room : left;
        uint16_t step = static_cast<uint16_t>(want < readStep ? want : readStep);
        uint16_t count = 0;
        keepTurn();
        if (dosRead(stream.input, readBuffer, step, &count) != 0 || count == 0) {
            stream.readFailed = true;
            return;
        }
        copyToFar(deflateMemory.window, static_cast<uint16_t>(stream.filled), readBuffer, count);
        stream.result->crc = crc32Update(stream.result->crc, readBuffer, count);
        stream.result->bytesIn += count;
        stream.filled += count;
    }
}

void writePending(bool last)
{
    BlockChoice choice = chooseBlock(pendingCounts, pending.rawLength, pending.rawInWindow, bitPhase());
    BlockSpan span = {0, pending.symbols, pending.rawStart, pending.rawLength};
    writeBlock(choice.type, pendingCounts, span, last);
    pending.symbols = 0;
    pending.rawLength = 0;
    clearCounts(&pendingCounts);
}

// The span's symbols follow the pending block's: they join it when one
// block of both costs no more than two, else the pending block is written
// and the span's symbols become the new pending block.
void gatherSpan(uint16_t spanStart, uint16_t spanSymbols, uint32_t spanLength)
{
    if (pending.symbols > 0) {
        mergedCounts = pendingCounts;
        addCounts(&mergedCounts, spanCounts);
        uint8_t phase = bitPhase();
        uint32_t pendingBits = pending.knownBits
                                   ? pending.bits
                                   : chooseBlock(pendingCounts, pending.rawLength, pending.rawInWindow, phase).bits;
        uint32_t apart = pendingBits + chooseBlock(spanCounts, spanLength, true, 0).bits;
        uint32_t together = chooseBlock(mergedCounts, pending.rawLength + spanLength, pending.rawInWindow, phase).bits;
        if (together <= apart) {
            pendingCounts = mergedCounts;
            pending.symbols = static_cast<uint16_t>(pending.symbols + spanSymbols);
            pending.rawLength += spanLength;
            pending.knownBits = true;
            pending.bits = together;
            return;
        }
        uint16_t first = pending.symbols;
        writePending(false);
        moveDownInFar(deflateMemory.symbolValues, 0, static_cast<uint16_t>(first * 2), static_cast<uint16_t>(spanSymbols * 2));
        moveDownInFar(deflateMemory.symbolDistances, 0, static_cast<uint16_t>(first * 2), static_cast<uint16_t>(spanSymbols * 2));
    }
    pendingCounts = spanCounts;
    pending.symbols = spanSymbols;
    pending.rawStart = spanStart;
    pending.rawLength = spanLength;
    pending.rawInWindow = true;
    pending.knownBits = false;
}

// The lower half of the window is given up: a pending block that would
// lose its bytes is written now if storing it is cheapest.
void slideWindow()
{
    if (pending.symbols > 0 && pending.rawInWindow && pending.rawStart < windowHalf) {
        BlockChoice choice = chooseBlock(pendingCounts, pending.rawLength, true, bitPhase());
        if (choice.type == storedBlock)
            writePending(false);
        else
            pending.rawInWindow = false;
        pending.knownBits = false;
    }
    if (pending.rawStart >= windowHalf)
        pending.rawStart = static_cast<uint16_t>(pending.rawStart - windowHalf);
    moveDownInFar(deflateMemory.window, 0, windowHalf, windowHalf);
    rebaseMatchFinder();
    stream.filled -= windowHalf;
    stream.start -= windowHalf;
    stream.inserted -= windowHalf;
    fillWindow();
}

void firstCosts()
{
    for (uint32_t& count : byteCounts)
        count = 0;
    uint32_t end = stream.filled < stream.spanLimit ? stream.filled : stream.spanLimit;
    for (uint32_t place = 0; place < end; ++place)
        ++byteCounts[farByte(deflateMemory.window, static_cast<uint16_t>(place))];
    costsFromBytes(byteCounts, &costs);
}

ParsedSpan parseOnce(const ParseSpan& span)
{
    clearCounts(&spanCounts);
    if (stream.level != smallestLevel)
        return lazyParseSpan(span, stream.level, &spanCounts);
    ParsedSpan parsed = parseSpan(span, costs, &spanCounts);
    costsFromCounts(spanCounts, &costs);
    return parsed;
}

DeflateOutcome outcomeSoFar()
{
    if (stream.readFailed)
        return deflateReadFailed;
    if (outputWriteFailed())
        return deflateWriteFailed;
    if (outputOverLimit())
        return deflateNotSmaller;
    return deflateDone;
}

} // namespace

DeflateOutcome deflateFile(DosHandle input, DosHandle output, uint32_t size, uint32_t limit, uint8_t level,
                           DeflateResult* result)
{
    result->crc = 0;
    result->bytesIn = 0;
    result->bytesOut = 0;
    uint16_t spanLimit = level == smallestLevel ? parseSpanLimit : lazySpanLimit;
    stream = {input, size, 0, 0, 0, level, spanLimit, false, result};
    pending = {0, 0, 0, true, false, 0};
    clearCounts(&pendingCounts);
    prepareDeflateTables();
    startMatchFinder();
    startBitOutput(output, limit);
    fillWindow();
    if (level == smallestLevel)
        firstCosts();
    bool first = level == smallestLevel;
    while (stream.start < stream.filled && outcomeSoFar() == deflateDone) {
        if (stream.start + spanLimit + maximumMatch > windowSize && result->bytesIn < size)
            slideWindow();
        uint32_t end = stream.start + spanLimit;
        if (end > stream.filled)
            end = stream.filled;
        if (pending.symbols + static_cast<uint32_t>(end - stream.start) > deflateMemory.symbolCapacity)
            writePending(false);
        uint16_t spanStart = static_cast<uint16_t>(stream.start);
        // While the whole file is in the window, the first span's matches
        // are kept in the room behind it for the parses again.
        uint32_t cacheStart = first && result->bytesIn == size && stream.filled < windowSize ? stream.filled : 0;
        ParseSpan span = {spanStart, end, stream.filled, static_cast<uint16_t>(stream.inserted), pending.symbols, false,
                          cacheStart};
        ParsedSpan parsed = parseOnce(span);
        // The first span has no earlier symbols to take its costs from:
        // it is parsed again under the costs of its own first parse.
        for (uint8_t again = 0; first && again < firstSpanRepeats; ++again) {
            span.again = true;
            parsed = parseOnce(span);
        }
        first = false;
        gatherSpan(spanStart, parsed.symbols, parsed.length);
        stream.start += parsed.length;
        stream.inserted = end;
    }
    if (outcomeSoFar() != deflateDone)
        return outcomeSoFar();
    writePending(true);
    finishBitOutput();
    result->bytesOut = bytesPut();
    return outcomeSoFar();
}
