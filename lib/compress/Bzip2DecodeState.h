// The decompressor's state between steps: the resumable block decoder's
// position and saved variables, the block's tables and its links.
#pragma once

#include <cstdint>

#include "compress/Bzip2EncodeState.h"

namespace bz2 {

constexpr int32_t kPhaseIdle = 1;
constexpr int32_t kPhaseOutput = 2;
constexpr int32_t kPhaseStreamStart = 10;
constexpr int32_t kPhaseBlockStart = 14;
constexpr int32_t kMaxCodeLen = 20;

struct DecodeState {
    uint32_t kind = kDecodeKind;
    Bzip2Stream *stream = nullptr;
    int32_t phase = kPhaseStreamStart;

    uint32_t bsBuff = 0;
    int32_t bsLive = 0;
    int32_t blockSize100k = 0;
    bool small = false;
    int32_t blockNo = 0;
    bool randomised = false;
    int32_t origPtr = 0;

    // Output of a decoded block.
    uint32_t tPos = 0;
    int32_t nblock = 0;
    int32_t nUsed = 0;
    int32_t prevByte = -1;
    int32_t repeat = 0;
    uint8_t outCh = 0;
    int32_t outLen = 0;
    int32_t randCountdown = 0;
    int32_t randPos = 0;

    uint32_t storedBlockCrc = 0, calcBlockCrc = 0;
    uint32_t storedCombinedCrc = 0, calcCombinedCrc = 0;

    int32_t unzftab[256] = {};
    int32_t cftab[257] = {};
    bool inUse16[16] = {};
    bool inUse[256] = {};
    uint8_t seqToUnseq[256] = {};
    int32_t nInUse = 0;
    uint8_t selector[kMaxSelectors] = {};
    uint8_t selectorMtf[kMaxSelectors] = {};
    uint8_t len[kMaxGroups][kMaxAlphaSize] = {};
    int32_t limit[kMaxGroups][kMaxAlphaSize] = {};
    int32_t base[kMaxGroups][kMaxAlphaSize] = {};
    int32_t perm[kMaxGroups][kMaxAlphaSize] = {};
    int32_t minLens[kMaxGroups] = {};
    uint8_t mtfa[4096] = {};
    int32_t mtfbase[16] = {};

    // Fast mode: one 32-bit link per entry (byte low, next position high).
    // Small mode: 16 low bits of the link plus 4 high bits packed in pairs.
    uint32_t *tt = nullptr;
    uint16_t *ll16 = nullptr;
    uint8_t *ll4 = nullptr;

    // The decoder's loop variables across returns.
    struct Saved {
        int32_t i, j, t, alphaSize, nGroups, nSelectors, eob, groupNo, groupPos, nextSym, nblockMax, nblock, es, n,
            curr, zn, zvec, zj, gSel;
    } saved = {};
};

// Reads from the stream's input window until a block is decoded (0, phase
// kPhaseOutput), the input runs out (0), the stream ends (4) or an error.
int32_t decodeBlock(DecodeState &s);

} // namespace bz2
