// The compressor's state between steps, shared by the stream layer, the
// block compressor and the block sort.
#pragma once

#include <cstdint>

#include "compress/Bzip2Stream.h"

namespace bz2 {

constexpr int32_t kMaxGroups = 6;
constexpr int32_t kMaxAlphaSize = 258;
constexpr int32_t kMaxSelectors = 18002;
constexpr int32_t kGroupSize = 50;
constexpr int32_t kOvershoot = 34;
constexpr int32_t kRunA = 0;
constexpr int32_t kRunB = 1;

// Tells the two kinds of state apart behind the stream record's pointer.
constexpr uint32_t kEncodeKind = 0x425A4531;
constexpr uint32_t kDecodeKind = 0x425A4431;

struct EncodeState {
    uint32_t kind = kEncodeKind;
    Bzip2Stream *stream = nullptr;
    int32_t mode = 0;  // 1 idle, 2 running, 3 flushing, 4 finishing
    int32_t phase = 0; // 1 output, 2 input
    uint32_t promised = 0;

    // arr1: the sort's index array, later the 16-bit symbol array.
    // arr2: the block bytes, the sort's overshoot and quadrant, then the compressed bytes.
    // ftab: the sort's 65,537 bucket counts.
    uint32_t *arr1 = nullptr;
    uint32_t *arr2 = nullptr;
    uint32_t *ftab = nullptr;
    uint32_t *ptr = nullptr;
    uint8_t *block = nullptr;
    uint16_t *mtfv = nullptr;
    uint8_t *zbits = nullptr;

    int32_t workFactor = 30;
    uint32_t runByte = 256; // 256: no run pending
    int32_t runLength = 0;
    int32_t nblock = 0;
    int32_t nblockMax = 0;
    int32_t numZ = 0;
    int32_t outPos = 0;

    bool inUse[256] = {};
    uint8_t unseqToSeq[256] = {};
    int32_t nInUse = 0;

    uint32_t blockCrc = 0;
    uint32_t combinedCrc = 0;
    int32_t blockNo = 0;
    int32_t blockSize100k = 0;
    int32_t origPtr = 0;

    uint32_t bsBuff = 0;
    int32_t bsLive = 0;

    int32_t nMtf = 0;
    int32_t mtfFreq[kMaxAlphaSize] = {};
    uint8_t selector[kMaxSelectors] = {};
    uint8_t selectorMtf[kMaxSelectors] = {};
    uint8_t len[kMaxGroups][kMaxAlphaSize] = {};
    int32_t code[kMaxGroups][kMaxAlphaSize] = {};
    int32_t rfreq[kMaxGroups][kMaxAlphaSize] = {};
    uint32_t lenPack[kMaxAlphaSize][4] = {};
};

// Block compressor: codes the collected block (and the stream header before
// the first block, the end-of-stream mark after the last) into zbits.
void compressBlock(EncodeState &s, bool lastBlock);

// Burrows-Wheeler order of the block into ptr, and the transform origin.
void sortBlock(EncodeState &s);

// Canonical Huffman code lengths of the bzip2 compressor, no longer than maxLen.
void makeCodeLengths(uint8_t *len, const int32_t *freq, int32_t alphaSize, int32_t maxLen);

} // namespace bz2
