// The deflate compressor (RFC 1951): a 32 KB window with hash chains, lazy
// matching from level 4 on, and stored, fixed-code or dynamic-code blocks,
// whichever is smallest. It writes raw deflate only; the stream driver
// (ZeeStream) gives it input and output room and adds any framing.
#pragma once

#include <cstdint>

class ZeeStream;

class ZeeDeflateState {
public:
    // Results of the level routines.
    static constexpr int32_t kNeedMore = 0;
    static constexpr int32_t kBlockDone = 1;
    static constexpr int32_t kFinishStarted = 2;
    static constexpr int32_t kFinishDone = 3;
    // Flush values.
    static constexpr int32_t kNoFlush = 0;
    static constexpr int32_t kFullFlush = 3;
    static constexpr int32_t kFinish = 4;

    ZeeDeflateState();
    virtual ~ZeeDeflateState();
    ZeeDeflateState(const ZeeDeflateState &) = delete;
    ZeeDeflateState &operator=(const ZeeDeflateState &) = delete;

    // False when a buffer cannot be allocated (nothing stays allocated).
    bool deflateInit(int32_t level, ZeeStream *stream);
    // Changes the routine and the level tests; the tuning values stay those of deflateInit.
    void setLevel(int32_t level);

    int32_t deflateStored(int32_t flush);
    int32_t deflateFast(int32_t flush);
    int32_t deflateSlow(int32_t flush);
    // The routine of the current level.
    int32_t deflateStep(int32_t flush);

    // A stored block; no bytes and length 0 give the empty block of a full flush.
    void storedBlock(const uint8_t *bytes, uint32_t length, bool last);
    void clearHash();

    // What the stream driver reads and moves.
    uint32_t pendingCount() const { return m_pending; }
    const uint8_t *pendingOut() const { return m_pendingBuf + m_pendingStart; }
    void consumePending(uint32_t n);
    uint32_t lookahead() const { return m_lookahead; }
    int32_t level() const { return m_level; }
    int32_t lastFlush() const { return m_lastFlush; }
    void setLastFlush(int32_t flush) { m_lastFlush = flush; }

    struct TreeNode {
        uint16_t fc; // frequency, or code once assigned
        uint16_t dl; // parent, or code length once assigned
    };
    struct StaticTreeDesc;
    struct TreeDesc {
        TreeNode *dynTree;
        int32_t maxCode;
        const StaticTreeDesc *stat;
    };

private:
    // Window and matching.
    void initMatcher();
    void fillWindow();
    void slideWindow();
    uint32_t longestMatch(uint32_t curMatch);
    inline void updateHash(uint8_t c) { m_insH = ((m_insH << 5) ^ c) & kHashMask; }
    inline uint32_t insertString(uint32_t pos);
    // The start of every round of deflateFast and deflateSlow: the lookahead topped up
    // and the string at strStart hashed (head: its chain's previous position, 0 for none).
    enum class Refill { Ready, NeedInput, Drained };
    inline Refill refillAndHash(int32_t flush, uint32_t &head);
    // Ends the current block; true when the routine must return for output room.
    bool flushCurrentBlock(bool last);
    // The end of a routine's input: the block goes out, last on kFinish, and the routine's result.
    int32_t finishBlock(int32_t flush);

    // Blocks, trees and bits.
    void initTrees();
    inline bool tallyLiteral(uint8_t c);
    inline bool tallyMatch(uint32_t dist, uint32_t lenMinus3);
    bool blockTooLongForItsGain() const;
    void initBlock();
    void flushBlock(const uint8_t *bytes, uint32_t storedLen, bool last);
    void buildTree(TreeDesc &desc);
    void pqDownHeap(const TreeNode *tree, int32_t k);
    void genBitLengths(TreeDesc &desc);
    int32_t buildBitLengthTree();
    void scanTree(TreeNode *tree, int32_t maxCode);
    void sendTree(const TreeNode *tree, int32_t maxCode);
    void sendAllTrees(int32_t lcodes, int32_t dcodes, int32_t blcodes);
    void compressBlock(const TreeNode *ltree, const TreeNode *dtree);
    inline void sendBits(uint32_t value, int32_t length);
    void bitsWindup();
    void bitsFlushBytes();
    inline void putByte(uint8_t b) { m_pendingBuf[m_pendingStart + m_pending++] = b; }

    static constexpr uint32_t kWSize = 32768;
    static constexpr uint32_t kWMask = kWSize - 1;
    static constexpr uint32_t kHashSize = 32768;
    static constexpr uint32_t kHashMask = kHashSize - 1;
    static constexpr uint32_t kMinMatch = 3;
    static constexpr uint32_t kMaxMatch = 258;
    static constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
    static constexpr uint32_t kMaxDist = kWSize - kMinLookahead;
    static constexpr uint32_t kTooFar = 4096;
    static constexpr uint32_t kLitBufSize = 16384;
    static constexpr int32_t kLCodes = 286;
    static constexpr int32_t kDCodes = 30;
    static constexpr int32_t kBlCodes = 19;
    static constexpr int32_t kHeapSize = 2 * kLCodes + 1;
    // Pending output holds one whole block: at most 31 bits per symbol with
    // fixed codes, which is never more than what is chosen.
    static constexpr uint32_t kPendingSize = 65536 + 1024;

    ZeeStream *m_stream = nullptr;
    uint8_t *m_pendingBuf = nullptr;
    uint32_t m_pendingStart = 0;
    uint32_t m_pending = 0;
    int32_t m_lastFlush = 0;

    uint8_t *m_window = nullptr;
    uint16_t *m_prev = nullptr;
    uint16_t *m_head = nullptr;
    uint32_t m_insH = 0;
    int64_t m_blockStart = 0;
    uint32_t m_matchLength = 0;
    uint32_t m_prevMatch = 0;
    int32_t m_matchAvailable = 0;
    uint32_t m_strStart = 0;
    uint32_t m_matchStart = 0;
    uint32_t m_lookahead = 0;
    uint32_t m_prevLength = 0;
    uint32_t m_maxChain = 0;
    uint32_t m_maxLazy = 0;
    int32_t m_level = 0;
    uint32_t m_goodMatch = 0;
    uint32_t m_niceMatch = 0;

    TreeNode m_dynLTree[kHeapSize];
    TreeNode m_dynDTree[2 * kDCodes + 1];
    TreeNode m_blTree[2 * kBlCodes + 1];
    TreeDesc m_lDesc{};
    TreeDesc m_dDesc{};
    TreeDesc m_blDesc{};
    uint16_t m_blCount[16];
    int32_t m_heap[kHeapSize];
    int32_t m_heapLen = 0;
    int32_t m_heapMax = 0;
    uint8_t m_depth[kHeapSize];

    // The block's symbols: distance 0 with a literal, or a distance with length - 3.
    uint8_t *m_lBuf = nullptr;
    uint16_t *m_dBuf = nullptr;
    uint32_t m_lastLit = 0;
    uint32_t m_optLen = 0;
    uint32_t m_staticLen = 0;
    uint32_t m_matches = 0;

    // Bits not yet in the pending buffer, least significant first.
    uint64_t m_biBuf = 0;
    int32_t m_biValid = 0;
};
