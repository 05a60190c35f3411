// Blocks of the deflate compressor: symbol tallies, Huffman trees limited to
// 15 bits (7 for the code-length code), the choice between stored, fixed and
// dynamic blocks, and the bit packing of RFC 1951.
#include <cstring>
#include <mutex>

#include "compress/ZeeDeflateState.h"
#include "compress/ZeeDeflateTally.h"
#include "core/platform/ByteOrder.h"

// What the tree builder needs to know about one alphabet. extraBits starts at symbol extraBase,
// and a null staticTree means that no fixed-code cost is added up.
struct ZeeDeflateState::StaticTreeDesc {
    const TreeNode *staticTree;
    const int32_t *extraBits;
    int32_t extraBase;
    int32_t elems;
    int32_t maxLength;
};

namespace zandrel::compress {
DeflateTables g_deflateTables;
} // namespace zandrel::compress
using namespace zandrel::compress;

namespace {

constexpr int32_t kLengthCodes = 29;
constexpr int32_t kLiterals = 256;
constexpr int32_t kEndBlock = 256;
constexpr int32_t kRep3To6 = 16;
constexpr int32_t kRepZero3To10 = 17;
constexpr int32_t kRepZero11To138 = 18;

const int32_t kExtraLBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int32_t kExtraDBits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const int32_t kExtraBlBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which the lengths of the code-length code are sent. buildBitLengthTree trims zero
// lengths from its end, so it and sendAllTrees must use the same order.
const uint8_t kBlOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

std::once_flag g_tablesOnce;

// Huffman codes go out from their highest bit while sendBits fills from the lowest, so they are
// stored reversed: 110 becomes 011.
uint32_t reverseBits(uint32_t code, int32_t len)
{
    uint32_t r = 0;
    for (; len > 0; --len, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

// Overwrites the count in fc with the code, working from the lengths in dl, so dl and blCount must
// agree and blCount[0] must be 0. With one code of length 1 and two of length 2, nextCode[1] is 0
// and nextCode[2] is (0 + 1) << 1 = 2, which gives the codes 0, 10 and 11.
void genCodes(ZeeDeflateState::TreeNode *tree, int32_t maxCode, const uint16_t *blCount)
{
    uint16_t nextCode[16];
    uint32_t code = 0;
    for (int32_t bits = 1; bits <= 15; ++bits) {
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<uint16_t>(code);
    }
    for (int32_t n = 0; n <= maxCode; ++n) {
        int32_t len = tree[n].dl;
        if (len != 0)
            tree[n].fc = static_cast<uint16_t>(reverseBits(nextCode[len]++, len));
    }
}

void buildStaticTables()
{
    DeflateTables &t = g_deflateTables;
    int32_t length = 0, code = 0;
    for (code = 0; code < kLengthCodes - 1; ++code) {
        // Match lengths are less 3 here. Code 8 has one extra bit, so its base is 8 and it fills
        // entries 8 and 9.
        t.baseLength[code] = length;
        for (int32_t n = 0; n < (1 << kExtraLBits[code]); ++n)
            t.lengthCode[length++] = static_cast<uint8_t>(code);
    }
    // Length 258 has a code of its own rather than the last one of code 27.
    t.lengthCode[length - 1] = static_cast<uint8_t>(code);
    t.baseLength[kLengthCodes - 1] = 258 - 3;
    int32_t dist = 0;
    for (code = 0; code < 16; ++code) {
        t.baseDist[code] = dist;
        for (int32_t n = 0; n < (1 << kExtraDBits[code]); ++n)
            t.distCode[dist++] = static_cast<uint8_t>(code);
    }
    // The first 16 codes cover 0 to 255, so dist goes from 256 to 2 and counts steps of 128 from
    // here on. Code 16 fills entry 258 alone, which distanceCode reads for 256 to 383.
    dist >>= 7;
    for (; code < 30; ++code) {
        t.baseDist[code] = dist << 7;
        for (int32_t n = 0; n < (1 << (kExtraDBits[code] - 7)); ++n)
            t.distCode[256 + dist++] = static_cast<uint8_t>(code);
    }
    uint16_t blCount[16] = {};
    int32_t n = 0;
    for (; n <= 143; ++n, ++blCount[8])
        t.ltree[n].dl = 8;
    for (; n <= 255; ++n, ++blCount[9])
        t.ltree[n].dl = 9;
    for (; n <= 279; ++n, ++blCount[7])
        t.ltree[n].dl = 7;
    // Symbols 286 and 287 are never sent but must be counted: the 9-bit codes start at (48 + 152)
    // << 1 = 400, and leaving the two out would shift them.
    for (; n <= 287; ++n, ++blCount[8])
        t.ltree[n].dl = 8;
    genCodes(t.ltree, 287, blCount);
    for (n = 0; n < 30; ++n) {
        t.dtree[n].dl = 5;
        t.dtree[n].fc = static_cast<uint16_t>(reverseBits(static_cast<uint32_t>(n), 5));
    }
}

const ZeeDeflateState::StaticTreeDesc kLDesc{g_deflateTables.ltree, kExtraLBits, kLiterals + 1, 286, 15};
const ZeeDeflateState::StaticTreeDesc kDDesc{g_deflateTables.dtree, kExtraDBits, 0, 30, 15};
const ZeeDeflateState::StaticTreeDesc kBlDesc{nullptr, kExtraBlBits, 0, 19, 7};

} // namespace

void ZeeDeflateState::initTrees()
{
    std::call_once(g_tablesOnce, buildStaticTables);
    m_lDesc = {m_dynLTree, 0, &kLDesc};
    m_dDesc = {m_dynDTree, 0, &kDDesc};
    m_blDesc = {m_blTree, 0, &kBlDesc};
    m_biBuf = 0;
    m_biValid = 0;
    initBlock();
}

void ZeeDeflateState::initBlock()
{
    for (int32_t n = 0; n < kLCodes; ++n)
        m_dynLTree[n].fc = 0;
    for (int32_t n = 0; n < kDCodes; ++n)
        m_dynDTree[n].fc = 0;
    for (int32_t n = 0; n < kBlCodes; ++n)
        m_blTree[n].fc = 0;
    // compressBlock sends this symbol once per block, so it is counted before any data arrives.
    m_dynLTree[kEndBlock].fc = 1;
    m_optLen = m_staticLen = 0;
    m_lastLit = m_matches = 0;
}

// ---- Tallies --------------------------------------------------------------

// Every 4,096 symbols: a block whose data is mostly literals and that
// already codes to under half its bytes is ended, so the next block's
// statistics can start afresh.
bool ZeeDeflateState::blockTooLongForItsGain() const
{
    // A rough size in bits: 8 for each symbol, plus 5 and the extra bits for each distance. With
    // 4,096 symbols, 1,000 of them matches with 5 extra distance bits, that is 42,768 bits or
    // 5,346 bytes, so the block ends if it covers at least 10,694 input bytes.
    uint64_t outLength = static_cast<uint64_t>(m_lastLit) * 8;
    uint64_t inLength = static_cast<uint64_t>(static_cast<int64_t>(m_strStart) - m_blockStart);
    for (int32_t dcode = 0; dcode < kDCodes; ++dcode)
        outLength += static_cast<uint64_t>(m_dynDTree[dcode].fc) * (5 + kExtraDBits[dcode]);
    outLength >>= 3;
    return m_matches < m_lastLit / 2 && outLength < inLength / 2;
}

// ---- Bits -----------------------------------------------------------------

inline void ZeeDeflateState::sendBits(uint32_t value, int32_t length)
{
    // Fewer than 48 bits are waiting on entry, so a value of up to 16 bits fits; it must have no
    // bits set above length. The store writes 8 bytes but only 6 count, so the buffer needs room
    // for two more, which the next store overwrites. With 40 bits waiting, adding 15 sends 48 and
    // keeps 7.
    m_biBuf |= static_cast<uint64_t>(value) << m_biValid;
    m_biValid += length;
    if (m_biValid >= 48) {
        zandrel::crypto::store64le(m_pendingBuf + m_pendingStart + m_pending, m_biBuf);
        m_pending += 6;
        m_biBuf >>= 48;
        m_biValid -= 48;
    }
}

void ZeeDeflateState::bitsFlushBytes()
{
    while (m_biValid >= 8) {
        putByte(static_cast<uint8_t>(m_biBuf));
        m_biBuf >>= 8;
        m_biValid -= 8;
    }
}

void ZeeDeflateState::bitsWindup()
{
    bitsFlushBytes();
    if (m_biValid > 0)
        putByte(static_cast<uint8_t>(m_biBuf));
    m_biBuf = 0;
    m_biValid = 0;
}

// ---- Trees ----------------------------------------------------------------

namespace {
inline bool smaller(const ZeeDeflateState::TreeNode *tree, int32_t n, int32_t m, const uint8_t *depth)
{
    // Equal counts are ordered by depth, so the shallower subtree is merged first and the tree
    // stays flatter.
    return tree[n].fc < tree[m].fc || (tree[n].fc == tree[m].fc && depth[n] <= depth[m]);
}
} // namespace

// Restores the heap order below k, with the root at index 1 and the children of k at 2k and 2k +
// 1. The moving entry is held in v and written once, when its place is found.
void ZeeDeflateState::pqDownHeap(const TreeNode *tree, int32_t k)
{
    int32_t v = m_heap[k];
    for (int32_t j = k << 1; j <= m_heapLen; j <<= 1) {
        if (j < m_heapLen && smaller(tree, m_heap[j + 1], m_heap[j], m_depth))
            ++j;
        if (smaller(tree, v, m_heap[j], m_depth))
            break;
        m_heap[k] = m_heap[j];
        k = j;
    }
    m_heap[k] = v;
}

// Turns the parent links that buildTree left in dl into code lengths, and adds the cost of the
// tree to m_optLen and m_staticLen. The nodes from m_heapMax on must lie with parents before
// children, because each length is read as the parent's finished length plus one.
void ZeeDeflateState::genBitLengths(TreeDesc &desc)
{
    TreeNode *tree = desc.dynTree;
    int32_t maxCode = desc.maxCode;
    const TreeNode *stree = desc.stat->staticTree;
    const int32_t *extra = desc.stat->extraBits;
    int32_t base = desc.stat->extraBase;
    int32_t maxLength = desc.stat->maxLength;
    int32_t overflow = 0;

    std::memset(m_blCount, 0, sizeof m_blCount);
    tree[m_heap[m_heapMax]].dl = 0;
    int32_t h;
    for (h = m_heapMax + 1; h < kHeapSize; ++h) {
        int32_t n = m_heap[h];
        int32_t bits = tree[tree[n].dl].dl + 1;
        if (bits > maxLength)
            bits = maxLength, ++overflow;
        tree[n].dl = static_cast<uint16_t>(bits);
        if (n > maxCode)
            continue;
        ++m_blCount[bits];
        int32_t xbits = n >= base ? extra[n - base] : 0;
        uint32_t f = tree[n].fc;
        m_optLen += f * static_cast<uint32_t>(bits + xbits);
        if (stree)
            m_staticLen += f * static_cast<uint32_t>(stree[n].dl + xbits);
    }
    if (overflow == 0)
        return;
    // Move leaves up from the deepest levels until the code space fits.
    do {
        // Each round turns a leaf above the limit into a node with two children one level down:
        // the old leaf and one taken from the deepest level. With a limit of 7 and a leaf at 5,
        // count 5 loses one, count 6 gains two and count 7 loses one, which frees the space of one
        // 7-bit code.
        int32_t bits = maxLength - 1;
        while (m_blCount[bits] == 0)
            --bits;
        --m_blCount[bits];
        m_blCount[bits + 1] += 2;
        --m_blCount[maxLength];
        overflow -= 2;
    } while (overflow > 0);
    // The counts are right now, but not the symbols' lengths. Walking back from the end of m_heap
    // meets the rarest symbols first, so they get the longest codes, and m_optLen is corrected by
    // each change.
    for (int32_t bits = maxLength; bits != 0; --bits) {
        for (int32_t n = m_blCount[bits]; n != 0;) {
            int32_t m = m_heap[--h];
            if (m > maxCode)
                continue;
            if (tree[m].dl != bits) {
                m_optLen += static_cast<uint32_t>((bits - tree[m].dl) * tree[m].fc);
                tree[m].dl = static_cast<uint16_t>(bits);
            }
            --n;
        }
    }
}

// Expects the counts in fc and leaves the codes there, with the lengths in dl and the highest used
// symbol in desc.maxCode. A symbol with a zero count gets length 0.
void ZeeDeflateState::buildTree(TreeDesc &desc)
{
    TreeNode *tree = desc.dynTree;
    const TreeNode *stree = desc.stat->staticTree;
    int32_t elems = desc.stat->elems;
    int32_t maxCode = -1;

    m_heapLen = 0;
    m_heapMax = kHeapSize;
    for (int32_t n = 0; n < elems; ++n) {
        if (tree[n].fc != 0) {
            m_heap[++m_heapLen] = maxCode = n;
            m_depth[n] = 0;
        } else {
            tree[n].dl = 0;
        }
    }
    // At least two codes, so that every code has at least one bit.
    while (m_heapLen < 2) {
        // A block without matches has no distance symbols, so 0 and 1 are added with a count of 1.
        // genBitLengths will charge one bit for each although neither is sent; the subtraction
        // takes that back in advance, and the unsigned total may wrap in between.
        int32_t node = m_heap[++m_heapLen] = maxCode < 2 ? ++maxCode : 0;
        tree[node].fc = 1;
        m_depth[node] = 0;
        --m_optLen;
        if (stree)
            m_staticLen -= stree[node].dl;
    }
    desc.maxCode = maxCode;
    for (int32_t n = m_heapLen / 2; n >= 1; --n)
        pqDownHeap(tree, n);

    int32_t node = elems;
    do {
        int32_t n = m_heap[1];
        m_heap[1] = m_heap[m_heapLen--];
        pqDownHeap(tree, 1);
        int32_t m = m_heap[1];
        // Merged nodes are stacked from the end of m_heap downwards, into room the shrinking heap
        // has left. The root goes in last, which gives genBitLengths its order of parents before
        // children.
        m_heap[--m_heapMax] = n;
        m_heap[--m_heapMax] = m;
        tree[node].fc = static_cast<uint16_t>(tree[n].fc + tree[m].fc);
        m_depth[node] = static_cast<uint8_t>((m_depth[n] >= m_depth[m] ? m_depth[n] : m_depth[m]) + 1);
        tree[n].dl = tree[m].dl = static_cast<uint16_t>(node);
        m_heap[1] = node++;
        pqDownHeap(tree, 1);
    } while (m_heapLen >= 2);
    m_heap[--m_heapMax] = m_heap[1];

    genBitLengths(desc);
    genCodes(tree, maxCode, m_blCount);
}

// Runs of equal code lengths and the repeat codes that send them: the
// counting pass (send = false) and the sending pass share the run logic.
namespace {
// Calls onRun for each run, cut at maxCount. A new nonzero length is sent once before its repeat,
// hence limits of 7 and 4 instead of 6 and 3. Nine lengths of 5 arrive as a run of 7, sent as 5
// and a repeat of 6, then a run of 2, below the minimum of 3 and sent singly.
template <class OnRun> void forEachLengthRun(const ZeeDeflateState::TreeNode *tree, int32_t maxCode, OnRun onRun)
{
    int32_t prevLen = -1, nextLen = tree[0].dl, count = 0;
    int32_t maxCount = nextLen == 0 ? 138 : 7, minCount = nextLen == 0 ? 3 : 4;
    for (int32_t n = 0; n <= maxCode; ++n) {
        int32_t curLen = nextLen;
        nextLen = n + 1 <= maxCode ? tree[n + 1].dl : -1;
        if (++count < maxCount && curLen == nextLen)
            continue;
        onRun(curLen, prevLen, count, minCount);
        count = 0;
        prevLen = curLen;
        if (nextLen == 0)
            maxCount = 138, minCount = 3;
        else if (curLen == nextLen)
            maxCount = 6, minCount = 3;
        else
            maxCount = 7, minCount = 4;
    }
}
} // namespace

// Counts exactly the symbols that sendTree will send; the branches of the two must stay alike, or
// a symbol could be sent that has no code.
void ZeeDeflateState::scanTree(TreeNode *tree, int32_t maxCode)
{
    forEachLengthRun(tree, maxCode, [this](int32_t curLen, int32_t prevLen, int32_t count, int32_t minCount) {
        if (count < minCount) {
            m_blTree[curLen].fc = static_cast<uint16_t>(m_blTree[curLen].fc + count);
        } else if (curLen != 0) {
            if (curLen != prevLen)
                ++m_blTree[curLen].fc;
            ++m_blTree[kRep3To6].fc;
        } else if (count <= 10) {
            ++m_blTree[kRepZero3To10].fc;
        } else {
            ++m_blTree[kRepZero11To138].fc;
        }
    });
}

void ZeeDeflateState::sendTree(const TreeNode *tree, int32_t maxCode)
{
    auto sendCode = [this](int32_t c) { sendBits(m_blTree[c].fc, m_blTree[c].dl); };
    forEachLengthRun(tree, maxCode, [&](int32_t curLen, int32_t prevLen, int32_t count, int32_t minCount) {
        if (count < minCount) {
            while (count-- > 0)
                sendCode(curLen);
        } else if (curLen != 0) {
            if (curLen != prevLen) {
                sendCode(curLen);
                // The length just sent is one of the run, which leaves 3 to 6 for the two-bit
                // repeat count.
                --count;
            }
            sendCode(kRep3To6);
            sendBits(static_cast<uint32_t>(count - 3), 2);
        } else if (count <= 10) {
            sendCode(kRepZero3To10);
            sendBits(static_cast<uint32_t>(count - 3), 3);
        } else {
            sendCode(kRepZero11To138);
            sendBits(static_cast<uint32_t>(count - 11), 7);
        }
    });
}

// Needs both main trees built, since it encodes their lengths. It returns the last index in
// kBlOrder to send, never below 3, because the header holds the number of lengths less 4.
int32_t ZeeDeflateState::buildBitLengthTree()
{
    scanTree(m_dynLTree, m_lDesc.maxCode);
    scanTree(m_dynDTree, m_dDesc.maxCode);
    buildTree(m_blDesc);
    int32_t maxBlIndex;
    for (maxBlIndex = kBlCodes - 1; maxBlIndex >= 3; --maxBlIndex)
        if (m_blTree[kBlOrder[maxBlIndex]].dl != 0)
            break;
    // Three bits for each length sent and 14 for the three counts in the header: an index of 17
    // adds 54 + 14 = 68 bits.
    m_optLen += 3 * (static_cast<uint32_t>(maxBlIndex) + 1) + 5 + 5 + 4;
    return maxBlIndex;
}

void ZeeDeflateState::sendAllTrees(int32_t lcodes, int32_t dcodes, int32_t blcodes)
{
    sendBits(static_cast<uint32_t>(lcodes - 257), 5);
    sendBits(static_cast<uint32_t>(dcodes - 1), 5);
    sendBits(static_cast<uint32_t>(blcodes - 4), 4);
    for (int32_t rank = 0; rank < blcodes; ++rank)
        sendBits(m_blTree[kBlOrder[rank]].dl, 3);
    sendTree(m_dynLTree, lcodes - 1);
    sendTree(m_dynDTree, dcodes - 1);
}

// Replays the tallied symbols with either pair of trees. A match of length 5 at distance 10 is
// stored as 2 and 10: it sends symbol 259, then distance code 6 for 9, whose base is 8, and the
// remainder 1 in two extra bits.
void ZeeDeflateState::compressBlock(const TreeNode *ltree, const TreeNode *dtree)
{
    for (uint32_t lx = 0; lx < m_lastLit; ++lx) {
        uint32_t dist = m_dBuf[lx];
        uint32_t lc = m_lBuf[lx];
        if (dist == 0) {
            sendBits(ltree[lc].fc, ltree[lc].dl);
            continue;
        }
        uint32_t code = g_deflateTables.lengthCode[lc];
        sendBits(ltree[code + kLiterals + 1].fc, ltree[code + kLiterals + 1].dl);
        if (int32_t extra = kExtraLBits[code])
            sendBits(lc - static_cast<uint32_t>(g_deflateTables.baseLength[code]), extra);
        --dist;
        code = distanceCode(dist);
        sendBits(dtree[code].fc, dtree[code].dl);
        if (int32_t extra = kExtraDBits[code])
            sendBits(dist - static_cast<uint32_t>(g_deflateTables.baseDist[code]), extra);
    }
    sendBits(ltree[kEndBlock].fc, ltree[kEndBlock].dl);
}

void ZeeDeflateState::storedBlock(const uint8_t *bytes, uint32_t length, bool last)
{
    // Block type 0 leaves only the last-block flag to set. The length and its complement must
    // start on a byte boundary and have 16 bits each, so length may not exceed 65,535.
    sendBits(last ? 1 : 0, 3);
    bitsWindup();
    putByte(static_cast<uint8_t>(length));
    putByte(static_cast<uint8_t>(length >> 8));
    putByte(static_cast<uint8_t>(~length));
    putByte(static_cast<uint8_t>(~length >> 8));
    if (length)
        std::memcpy(m_pendingBuf + m_pendingStart + m_pending, bytes, length);
    m_pending += length;
}

// Picks the smallest form of the block, sends it and resets the tallies. The literal and distance
// trees must be built first, as the code-length tree is made from their lengths.
void ZeeDeflateState::flushBlock(const uint8_t *bytes, uint32_t storedLen, bool last)
{
    uint32_t optLenB, staticLenB;
    int32_t maxBlIndex = 0;
    if (m_level > 0) {
        buildTree(m_lDesc);
        buildTree(m_dDesc);
        maxBlIndex = buildBitLengthTree();
        // Adds the 3 header bits and rounds up to bytes: 900 bits make 113, so 100 bytes of input,
        // 104 with their length fields, would be stored.
        optLenB = (m_optLen + 3 + 7) >> 3;
        staticLenB = (m_staticLen + 3 + 7) >> 3;
        if (staticLenB <= optLenB)
            optLenB = staticLenB;
    } else {
        // Level 0 builds no trees. The equal sizes choose a stored block when bytes is given and
        // the fixed codes when it is null.
        optLenB = staticLenB = storedLen + 5;
    }
    if (storedLen + 4 <= optLenB && bytes) {
        storedBlock(bytes, storedLen, last);
    } else if (staticLenB == optLenB) {
        sendBits((1u << 1) + (last ? 1 : 0), 3);
        compressBlock(g_deflateTables.ltree, g_deflateTables.dtree);
    } else {
        sendBits((2u << 1) + (last ? 1 : 0), 3);
        sendAllTrees(m_lDesc.maxCode + 1, m_dDesc.maxCode + 1, maxBlIndex + 1);
        compressBlock(m_dynLTree, m_dynDTree);
    }
    initBlock();
    if (last)
        bitsWindup();
}
