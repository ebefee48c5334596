#include "huffman_code.h"

namespace {

const uint16_t nodeCapacity = 2 * largestAlphabet;

// Leaves sorted by count, then the inner nodes in the order they are made;
// both queues grow by count, so the two lightest are always at their fronts.
uint32_t weight[nodeCapacity];
uint16_t parent[nodeCapacity];
uint16_t leafSymbol[largestAlphabet];
uint8_t depth[nodeCapacity];

// Ascending by count, ties by symbol: a stable merge sort of the leaves,
// which come in symbol order, runs of 1, 2, 4 ... merged through a second
// array (an insertion sort took most of a fast block's work).
uint16_t mergedSymbols[largestAlphabet];

void sortLeaves(const uint32_t* counts, uint16_t leaves)
{
    uint16_t* from = leafSymbol;
    uint16_t* to = mergedSymbols;
    for (uint16_t width = 1; width < leaves; width = static_cast<uint16_t>(width * 2)) {
        for (uint16_t start = 0; start < leaves; start = static_cast<uint16_t>(start + 2 * width)) {
            uint16_t middle = static_cast<uint16_t>(start + width < leaves ? start + width : leaves);
            uint16_t end = static_cast<uint16_t>(start + 2 * width < leaves ? start + 2 * width : leaves);
            uint16_t left = start;
            uint16_t right = middle;
            for (uint16_t at = start; at < end; ++at) {
                bool takeLeft = right >= end || (left < middle && counts[from[left]] <= counts[from[right]]);
                to[at] = takeLeft ? from[left++] : from[right++];
            }
        }
        uint16_t* swap = from;
        from = to;
        to = swap;
    }
    if (from != leafSymbol) {
        for (uint16_t i = 0; i < leaves; ++i)
            leafSymbol[i] = from[i];
    }
}

// Two-queue Huffman construction over the sorted leaves; gives each leaf's
// depth in depth[0..leaves).
void buildTree(const uint32_t* counts, uint16_t leaves)
{
    for (uint16_t i = 0; i < leaves; ++i)
        weight[i] = counts[leafSymbol[i]];
    uint16_t nextLeaf = 0;
    uint16_t nextInner = leaves;
    uint16_t made = leaves;
    for (uint16_t step = 0; step + 1 < leaves; ++step) {
        uint16_t chosen[2];
        for (uint16_t& pick : chosen) {
            bool takeLeaf = nextLeaf < leaves && (nextInner >= made || weight[nextLeaf] <= weight[nextInner]);
            pick = takeLeaf ? nextLeaf++ : nextInner++;
        }
        weight[made] = weight[chosen[0]] + weight[chosen[1]];
        parent[chosen[0]] = made;
        parent[chosen[1]] = made;
        ++made;
    }
    uint16_t root = static_cast<uint16_t>(made - 1);
    depth[root] = 0;
    for (uint16_t node = root; node-- > 0;)
        depth[node] = static_cast<uint8_t>(depth[parent[node]] + 1 > 255 ? 255 : depth[parent[node]] + 1);
}

// Kraft sums in units of 2^-limit: a complete code sums to 2^limit.
uint32_t unitOf(uint8_t length, uint8_t limit)
{
    return 1ul << (limit - length);
}

// Lengths cut to the limit make the sum too large: leaves are lengthened,
// the deepest and lightest first, until it fits; then the heaviest leaves
// whose shortening still fits are shortened until the code is complete.
void limitDepths(uint16_t leaves, uint8_t limit)
{
    uint32_t full = 1ul << limit;
    uint32_t sum = 0;
    for (uint16_t i = 0; i < leaves; ++i) {
        if (depth[i] > limit)
            depth[i] = limit;
        sum += unitOf(depth[i], limit);
    }
    while (sum > full) {
        uint16_t pick = leaves;
        for (uint16_t i = 0; i < leaves; ++i) {
            if (depth[i] < limit && (pick == leaves || depth[i] > depth[pick]))
                pick = i;
        }
        sum -= unitOf(static_cast<uint8_t>(depth[pick] + 1), limit);
        ++depth[pick];
    }
    while (sum < full) {
        uint16_t pick = leaves;
        for (uint16_t i = leaves; i-- > 0;) {
            if (depth[i] > 1 && unitOf(depth[i], limit) <= full - sum) {
                pick = i;
                break;
            }
        }
        sum += unitOf(depth[pick], limit);
        --depth[pick];
    }
}

} // namespace

void buildCodeLengths(const uint32_t* counts, uint16_t symbols, uint8_t limit, uint8_t* lengths)
{
    uint16_t leaves = 0;
    for (uint16_t symbol = 0; symbol < symbols; ++symbol) {
        lengths[symbol] = 0;
        if (counts[symbol] != 0)
            leafSymbol[leaves++] = symbol;
    }
    if (leaves < 2) {
        // A complete code needs two: the counted symbol and the lowest others.
        uint16_t given = 0;
        if (leaves == 1) {
            lengths[leafSymbol[0]] = 1;
            given = 1;
        }
        for (uint16_t symbol = 0; symbol < symbols && given < 2; ++symbol) {
            if (lengths[symbol] == 0) {
                lengths[symbol] = 1;
                ++given;
            }
        }
        return;
    }
    sortLeaves(counts, leaves);
    buildTree(counts, leaves);
    limitDepths(leaves, limit);
    for (uint16_t i = 0; i < leaves; ++i)
        lengths[leafSymbol[i]] = depth[i];
}

void buildCodes(const uint8_t* lengths, uint16_t symbols, uint16_t* codes)
{
    uint16_t lengthCount[longestDeflateCode + 1] = {};
    for (uint16_t symbol = 0; symbol < symbols; ++symbol)
        ++lengthCount[lengths[symbol]];
    lengthCount[0] = 0;
    uint16_t next[longestDeflateCode + 1];
    uint16_t code = 0;
    next[0] = 0;
    for (uint8_t bits = 1; bits <= longestDeflateCode; ++bits) {
        code = static_cast<uint16_t>((code + lengthCount[bits - 1]) << 1);
        next[bits] = code;
    }
    for (uint16_t symbol = 0; symbol < symbols; ++symbol) {
        uint8_t length = lengths[symbol];
        if (length == 0) {
            codes[symbol] = 0;
            continue;
        }
        uint16_t value = next[length]++;
        uint16_t reversed = 0;
        for (uint8_t bit = 0; bit < length; ++bit) {
            reversed = static_cast<uint16_t>((reversed << 1) | (value & 1));
            value = static_cast<uint16_t>(value >> 1);
        }
        codes[symbol] = reversed;
    }
}
