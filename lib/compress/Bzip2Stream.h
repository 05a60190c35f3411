// The step-wise interface of the bzip2 codec: the caller fills a Bzip2Stream
// with an input and an output window and calls a step, which goes as far as
// both windows allow and keeps the rest of its work in a state object.
#pragma once

#include <cstdint>

struct Bzip2Stream {
    const uint8_t *nextIn = nullptr;
    uint32_t availIn = 0;
    uint32_t totalInLo = 0;
    uint32_t totalInHi = 0;
    uint8_t *nextOut = nullptr;
    uint32_t availOut = 0;
    uint32_t totalOutLo = 0;
    uint32_t totalOutHi = 0;
    // A Bzip2EncodeState or a Bzip2DecodeState; null before init and after end.
    void *state = nullptr;
};

// Result codes of the steps.
namespace bz2 {
constexpr int32_t kOk = 0;
constexpr int32_t kRunOk = 1;
constexpr int32_t kFlushOk = 2;
constexpr int32_t kFinishOk = 3;
constexpr int32_t kStreamEnd = 4;
constexpr int32_t kSequenceError = -1;
constexpr int32_t kParamError = -2;
constexpr int32_t kMemError = -3;
constexpr int32_t kBlockCrcError = -10;
constexpr int32_t kStreamCrcError = -11;
// Data errors of the block decoder; -38 is this decoder's own refusal of
// block entries that do not form a valid run-length sequence.
constexpr int32_t kBadSelectorGroup = -12;
constexpr int32_t kCodeTooLong = -13;
constexpr int32_t kBadCodeValue = -14;
constexpr int32_t kBadBlockHeader = -15;
constexpr int32_t kBadOrigin = -22;
constexpr int32_t kOriginTooLarge = -23;
constexpr int32_t kNoUsedBytes = -24;
constexpr int32_t kBadTableCount = -25;
constexpr int32_t kNoSelectors = -26;
constexpr int32_t kBadSelector = -27;
constexpr int32_t kBadCodeLength = -28;
constexpr int32_t kRunTooLongSmall = -29;
constexpr int32_t kRunTooLongFast = -30;
constexpr int32_t kBlockFull = -31;
constexpr int32_t kOriginOutsideBlock = -32;
constexpr int32_t kBadStreamMagic1 = -50;
constexpr int32_t kBadStreamMagic2 = -51;
constexpr int32_t kBadStreamMagic3 = -52;
constexpr int32_t kBadBlockSize = -53;

// Actions of the compression step.
constexpr int32_t kRun = 0;
constexpr int32_t kFlush = 1;
constexpr int32_t kFinish = 2;

// True for the codes that say the input is not a bzip2 stream at all.
inline bool isNotAStream(int32_t rc) { return rc <= kBadStreamMagic1 && rc >= kBadBlockSize; }
} // namespace bz2

// Block size 1..9 (hundreds of thousands of bytes), work factor 0..250 (0 means 30).
int32_t bzip2CompressInit(Bzip2Stream *stream, int32_t blockSize, int32_t workFactor);
int32_t bzip2Compress(Bzip2Stream *stream, int32_t action);
int32_t bzip2CompressEnd(Bzip2Stream *stream);

// small = 1 keeps 2.5 bytes per block entry instead of 4.
int32_t bzip2DecompressInit(Bzip2Stream *stream, int32_t small);
int32_t bzip2Decompress(Bzip2Stream *stream);
int32_t bzip2DecompressEnd(Bzip2Stream *stream);
