/*
 * Prices a block of symbols as fixed, dynamic or stored, and writes it as the type the caller
 * names. chooseBlock only sums code lengths times counts; writeBlock builds the codes and puts out
 * header, symbols and end of block. Both go through planDynamic, which overwrites the one static
 * plan, so a plan lasts only until the next call. The pricing functions have to mirror the writing
 * ones bit for bit, or the choice rests on wrong sizes.
 */
#include "deflate_block.h"

#include "bit_output.h"
#include "deflate_memory.h"
#include "huffman_code.h"

namespace {

// A dynamic header's code-length code has 3-bit lengths: at most 7.
const uint8_t longestCodeLengthCode = 7;
// A stored block's length field is 16 bits.
const uint16_t storedLimit = 65535;

// The codes of a dynamic block and its header's run-length coded lengths.
struct DynamicPlan {
    uint8_t literalLengths[literalLengthCodes];
    uint8_t distanceLengths[distanceCodes];
    uint16_t literalCodes;
    uint16_t distanceCodesUsed;
    // An entry stands for at least one code length, so even 316 lengths without a single run fit.
    uint8_t runSymbols[literalLengthCodes + distanceCodes];
    uint8_t runExtras[literalLengthCodes + distanceCodes];
    uint16_t runs;
    uint32_t lengthCounts[codeLengthCodes];
    uint8_t lengthLengths[codeLengthCodes];
    uint16_t lengthCodesUsed;
};

DynamicPlan plan;
// Literal/length and distance lengths end to end, so that a run may cross from one alphabet into
// the other.
uint8_t lengthSequence[literalLengthCodes + distanceCodes];

// Codes for writing a block.
// The fixed code is defined over 288 literal/length symbols; the two
// unused ones still shift the canonical codes of the 9-bit literals.
const uint16_t fixedLiteralSymbols = 288;
uint16_t literalCodes[fixedLiteralSymbols];
uint16_t distanceCodeBits[distanceCodes];
uint16_t lengthCodeBits[codeLengthCodes];
uint8_t fixedLiterals[fixedLiteralSymbols];
uint8_t fixedDistances[distanceCodes];

// Indexed by run symbol less 16. The widths set the longest runs: 7 bits hold 0 to 127, for 11 to
// 138 zeros.
const uint8_t runExtraBits[3] = {2, 3, 7};

void addRun(uint8_t symbol, uint8_t extra)
{
    plan.runSymbols[plan.runs] = symbol;
    plan.runExtras[plan.runs] = extra;
    ++plan.runs;
    ++plan.lengthCounts[symbol];
}

// Runs of zeros take 17 (3 to 10) and 18 (11 to 138); other runs send the
// length once, then 16 (3 to 6 repeats of it).
void codeRun(uint8_t length, uint16_t run)
{
    if (length == 0) {
        // 140 zeros become an 18 with extra 127 (138 of them); the two left over go out as plain
        // zeros in the last loop.
        while (run >= 11) {
            uint16_t step = run < 138 ? run : 138;
            addRun(18, static_cast<uint8_t>(step - 11));
            run = static_cast<uint16_t>(run - step);
        }
        if (run >= 3) {
            addRun(17, static_cast<uint8_t>(run - 3));
            run = 0;
        }
    } else {
        // 16 repeats the length before it, so the length itself has to go first: eight 5s give 5,
        // then 16 with extra 3 (six more), then 5.
        addRun(length, 0);
        --run;
        while (run >= 3) {
            uint16_t step = run < 6 ? run : 6;
            addRun(16, static_cast<uint8_t>(step - 3));
            run = static_cast<uint16_t>(run - step);
        }
    }
    for (; run > 0; --run)
        addRun(length, 0);
}

// Builds both codes from the counts, run-length codes their lengths, then builds a third code for
// the run symbols. That one must come last, as codeRun gathers the counts it is built from.
void planDynamic(const SymbolCounts& counts)
{
    buildCodeLengths(counts.literals, literalLengthCodes, longestDeflateCode, plan.literalLengths);
    buildCodeLengths(counts.distances, distanceCodes, longestDeflateCode, plan.distanceLengths);
    plan.literalCodes = literalLengthCodes;
    // The header's field holds this number less 257, so it can't go lower; symbol 256, the end of
    // block, is needed in any case.
    while (plan.literalCodes > 257 && plan.literalLengths[plan.literalCodes - 1] == 0)
        --plan.literalCodes;
    plan.distanceCodesUsed = distanceCodes;
    while (plan.distanceCodesUsed > 1 && plan.distanceLengths[plan.distanceCodesUsed - 1] == 0)
        --plan.distanceCodesUsed;
    uint16_t total = 0;
    for (uint16_t i = 0; i < plan.literalCodes; ++i)
        lengthSequence[total++] = plan.literalLengths[i];
    for (uint16_t i = 0; i < plan.distanceCodesUsed; ++i)
        lengthSequence[total++] = plan.distanceLengths[i];
    plan.runs = 0;
    for (uint16_t i = 0; i < codeLengthCodes; ++i)
        plan.lengthCounts[i] = 0;
    for (uint16_t i = 0; i < total;) {
        uint16_t run = 1;
        while (i + run < total && lengthSequence[i + run] == lengthSequence[i])
            ++run;
        codeRun(lengthSequence[i], run);
        i = static_cast<uint16_t>(i + run);
    }
    buildCodeLengths(plan.lengthCounts, codeLengthCodes, longestCodeLengthCode, plan.lengthLengths);
    plan.lengthCodesUsed = codeLengthCodes;
    // Trimmed from the end of the header's order, not by symbol: 15, 1 and 14 stand last there.
    // Four is the least the 4-bit field can state.
    while (plan.lengthCodesUsed > 4 && plan.lengthLengths[codeLengthOrder[plan.lengthCodesUsed - 1]] == 0)
        --plan.lengthCodesUsed;
}

// Adds up what writeDynamicHeader puts out, plus the block type that writeBlock puts before it;
// reads the current plan.
uint32_t headerBits()
{
    // The block type, the three counts (5, 5 and 4 bits), then 3 bits for
    // each code-length code's length.
    uint32_t bits = 3 + 5 + 5 + 4 + 3ul * plan.lengthCodesUsed;
    for (uint16_t i = 0; i < plan.runs; ++i) {
        uint8_t symbol = plan.runSymbols[i];
        bits += plan.lengthLengths[symbol];
        if (symbol >= 16)
            bits += runExtraBits[symbol - 16];
    }
    return bits;
}

// Extra bits count along with the codes: three matches of length 20 under the fixed code take 3 *
// (7 + 2) = 27 bits. The end of block is included through its count of one.
uint32_t dataBits(const SymbolCounts& counts, const uint8_t* literalLengths, const uint8_t* distanceLengths)
{
    uint32_t bits = 0;
    for (uint16_t symbol = 0; symbol < literalLengthCodes; ++symbol) {
        uint32_t each = literalLengths[symbol];
        if (symbol > endOfBlock)
            each += lengthExtraBits[symbol - endOfBlock - 1];
        bits += counts.literals[symbol] * each;
    }
    for (uint16_t code = 0; code < distanceCodes; ++code)
        bits += counts.distances[code] * (static_cast<uint32_t>(distanceLengths[code]) + distanceExtraBits[code]);
    return bits;
}

// The fixed code's lengths never change: filled once.
bool fixedReady = false;

void prepareFixed()
{
    if (fixedReady)
        return;
    fixedReady = true;
    for (uint16_t symbol = 0; symbol < fixedLiteralSymbols; ++symbol)
        fixedLiterals[symbol] = fixedLiteralLength(symbol);
    for (uint16_t code = 0; code < distanceCodes; ++code)
        fixedDistances[code] = 5;
}

// Stored blocks of at most 65535 bytes, each with its 3 header bits, the
// bits up to the next byte and its two length words.
uint32_t storedBits(uint32_t rawLength, uint8_t phase)
{
    uint32_t bits = 0;
    // Runs at least once, as writeStored does, so even no bytes cost a block. 100 bytes at phase 0
    // take 3 + 5 + 32 + 800 = 840 bits.
    do {
        uint32_t step = rawLength < storedLimit ? rawLength : storedLimit;
        uint8_t taken = static_cast<uint8_t>((phase + 3) & 7);
        bits += 3 + (taken == 0 ? 0 : 8 - taken) + 32 + 8 * step;
        // A stored block ends on a byte boundary, so the next one starts at phase 0.
        phase = 0;
        rawLength -= step;
    } while (rawLength > 0);
    return bits;
}

void writeSymbols(const BlockSpan& span, const uint8_t* literalLengths, uint16_t literalSymbols,
                  const uint8_t* distanceLengths)
{
    buildCodes(literalLengths, literalSymbols, literalCodes);
    buildCodes(distanceLengths, distanceCodes, distanceCodeBits);
    for (uint16_t k = 0; k < span.symbolCount; ++k) {
        uint16_t place = static_cast<uint16_t>((span.firstSymbol + k) * 2);
        uint16_t value = farWord(deflateMemory.symbolValues, place);
        uint16_t distance = farWord(deflateMemory.symbolDistances, place);
        if (distance == 0) {
            putBits(literalCodes[value], literalLengths[value]);
            continue;
        }
        uint8_t code = lengthCodeOf(value);
        // Length 20 has code 12 with base 19: symbol 269, then 1 in two extra bits. A distance of
        // 100 has code 13 with base 97: 3 in five extra bits.
        uint16_t symbol = static_cast<uint16_t>(endOfBlock + 1 + code);
        putBits(literalCodes[symbol], literalLengths[symbol]);
        putBits(static_cast<uint16_t>(value - lengthBase[code]), lengthExtraBits[code]);
        uint8_t distanceCode = distanceCodeOf(distance);
        putBits(distanceCodeBits[distanceCode], distanceLengths[distanceCode]);
        putBits(static_cast<uint16_t>(distance - distanceBase[distanceCode]), distanceExtraBits[distanceCode]);
    }
    putBits(literalCodes[endOfBlock], literalLengths[endOfBlock]);
}

void writeDynamicHeader()
{
    putBits(static_cast<uint16_t>(plan.literalCodes - 257), 5);
    putBits(static_cast<uint16_t>(plan.distanceCodesUsed - 1), 5);
    putBits(static_cast<uint16_t>(plan.lengthCodesUsed - 4), 4);
    for (uint16_t i = 0; i < plan.lengthCodesUsed; ++i)
        putBits(plan.lengthLengths[codeLengthOrder[i]], 3);
    buildCodes(plan.lengthLengths, codeLengthCodes, lengthCodeBits);
    for (uint16_t i = 0; i < plan.runs; ++i) {
        uint8_t symbol = plan.runSymbols[i];
        putBits(lengthCodeBits[symbol], plan.lengthLengths[symbol]);
        if (symbol >= 16)
            putBits(plan.runExtras[i], runExtraBits[symbol - 16]);
    }
}

void writeStored(const BlockSpan& span, bool last)
{
    // A piece on the stack, which has 2 KiB in all on DOS.
    const uint16_t pieceSize = 64;
    uint8_t bytes[pieceSize];
    uint32_t left = span.rawLength;
    uint16_t place = span.rawStart;
    do {
        uint16_t step = static_cast<uint16_t>(left < storedLimit ? left : storedLimit);
        // Taken off before the header is put out, so that left is 0 only in the last stored block,
        // the one that may carry the final bit.
        left -= step;
        putBits(last && left == 0 ? 1 : 0, 3);
        alignToByte();
        putBits(step, 16);
        putBits(static_cast<uint16_t>(~step), 16);
        for (uint16_t done = 0; done < step;) {
            uint16_t rest = static_cast<uint16_t>(step - done);
            uint16_t piece = rest < pieceSize ? rest : pieceSize;
            copyFromFar(bytes, deflateMemory.window, place, piece);
            putAlignedBytes(bytes, piece);
            done = static_cast<uint16_t>(done + piece);
            place = static_cast<uint16_t>(place + piece);
        }
    } while (left > 0);
}

} // namespace

void clearCounts(SymbolCounts* counts)
{
    for (uint32_t& count : counts->literals)
        count = 0;
    for (uint32_t& count : counts->distances)
        count = 0;
    // A block ends with this symbol once, so it needs a code even when nothing else occurs.
    counts->literals[endOfBlock] = 1;
}

void addCounts(SymbolCounts* to, const SymbolCounts& from)
{
    for (uint16_t i = 0; i < literalLengthCodes; ++i) {
        // Both sides already hold a one here; adding them would price two ends for a single merged
        // block.
        if (i != endOfBlock)
            to->literals[i] += from.literals[i];
    }
    for (uint16_t i = 0; i < distanceCodes; ++i)
        to->distances[i] += from.distances[i];
}

void countSymbol(SymbolCounts* counts, uint16_t value, uint16_t distance)
{
    if (distance == 0) {
        ++counts->literals[value];
        return;
    }
    ++counts->literals[endOfBlock + 1 + lengthCodeOf(value)];
    ++counts->distances[distanceCodeOf(distance)];
}

// Fixed is replaced only by something strictly smaller, so a tie keeps it; with no symbols but the
// end of block it wins at 3 + 7 = 10 bits. The phase affects the stored price alone, through its
// padding.
BlockChoice chooseBlock(const SymbolCounts& counts, uint32_t rawLength, bool rawInWindow, uint8_t phase)
{
    prepareFixed();
    BlockChoice choice = {fixedBlock, 3 + dataBits(counts, fixedLiterals, fixedDistances)};
    planDynamic(counts);
    uint32_t dynamic = headerBits() + dataBits(counts, plan.literalLengths, plan.distanceLengths);
    if (dynamic < choice.bits)
        choice = {dynamicBlock, dynamic};
    if (rawInWindow) {
        uint32_t stored = storedBits(rawLength, phase);
        if (stored < choice.bits)
            choice = {storedBlock, stored};
    }
    return choice;
}

void writeBlock(BlockType type, const SymbolCounts& counts, const BlockSpan& span, bool last)
{
    uint16_t final = last ? 1 : 0;
    if (type == storedBlock) {
        writeStored(span, last);
    } else if (type == fixedBlock) {
        prepareFixed();
        // The final bit is the lowest and the two type bits lie above it: type 1 (fixed) adds 2,
        // type 2 (dynamic) adds 4.
        putBits(static_cast<uint16_t>(final | 2), 3);
        writeSymbols(span, fixedLiterals, fixedLiteralSymbols, fixedDistances);
    } else {
        // Planned again, since chooseBlock may have run for other counts in between. The counts
        // must be those of this span: a symbol they miss may have no code.
        planDynamic(counts);
        putBits(static_cast<uint16_t>(final | 4), 3);
        writeDynamicHeader();
        writeSymbols(span, plan.literalLengths, literalLengthCodes, plan.distanceLengths);
    }
}
