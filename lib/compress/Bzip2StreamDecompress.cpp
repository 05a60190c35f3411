// The decompression side of the bzip2 stream layer: drives the block
// decoder, follows each decoded block's inverse-transform links, undoes the
// first run-length stage and checks the block and stream CRCs.
#include <cstddef>
#include <new>

#include "compress/Bzip2DecodeState.h"
#include "compress/Bzip2Tables.h"

namespace bz2 {
namespace {

// Alternates between decodeBlock, which takes input until a block is ready, and writeDecodedBlock,
// which follows the block's links and writes the bytes out. Position, open run and CRC are kept in
// the decode state, so output can stop at any byte and resume in the next call. Each finished
// block is checked against its stored CRC and folded into the combined one, which is compared at
// the stream's end.
DecodeState *stateOf(Bzip2Stream *strm)
{
    if (!strm || !strm->state)
        return nullptr;
    DecodeState *s = static_cast<DecodeState *>(strm->state);
    return s->kind == kDecodeKind && s->stream == strm ? s : nullptr;
}

// The position of an entry's byte among the cumulative counts (small mode).
inline uint8_t byteAt(const DecodeState &s, uint32_t pos)
{
    int32_t lo = 0, hi = 256;
    // Keeps cftab[lo] <= pos < cftab[hi] and ends at the last index whose count is not above pos,
    // which skips unused bytes: with counts 0, 3, 3, 5 position 3 gives byte 2.
    while (hi - lo > 1) {
        int32_t mid = (lo + hi) >> 1;
        if (static_cast<uint32_t>(s.cftab[mid]) <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<uint8_t>(lo);
}

// Each entry packs its byte in the low 8 bits and the next position above them: 0x361 gives byte
// 0x61 and position 3.
struct FastLinks {
    const uint32_t *tt;
    inline uint8_t next(uint32_t &tPos) const
    {
        tPos = tt[tPos];
        uint8_t b = static_cast<uint8_t>(tPos & 0xFF);
        tPos >>= 8;
        return b;
    }
};

// The byte is not stored but searched from the position, so it must be found before tPos moves on.
struct SmallLinks {
    const DecodeState &s;
    inline uint8_t next(uint32_t &tPos) const
    {
        uint8_t b = byteAt(s, tPos);
        // A link has 20 bits: 16 in ll16 and 4 in a nibble of ll4, the low one for even positions
        // and the high one for odd. Position 7 uses the high nibble of ll4[3].
        uint32_t v = s.ll16[tPos] | ((static_cast<uint32_t>(s.ll4[tPos >> 1] >> ((tPos << 2) & 4)) & 0xF) << 16);
        tPos = v;
        return b;
    }
};

// Writes the block's bytes while there is room; true when the block is done.
// After four equal bytes the next entry counts further copies of that byte.
template <class Links, bool Randomised> bool writeBlock(DecodeState &s, Links links)
{
    Bzip2Stream &strm = *s.stream;
    // The state is worked on in locals; each way out must pass the stop label, which stores them
    // back.
    uint8_t *out = strm.nextOut;
    uint32_t room = strm.availOut;
    uint32_t crc = s.calcBlockCrc;
    uint32_t tPos = s.tPos;
    int32_t nUsed = s.nUsed, prev = s.prevByte, repeat = s.repeat, outLen = s.outLen;
    uint8_t outCh = s.outCh;
    const int32_t nblock = s.nblock;
    bool done = false;
    for (;;) {
        // Pending copies go out before the end test, so a count in the block's last entry is still
        // honoured.
        while (outLen > 0) {
            if (room == 0)
                goto stop;
            *out++ = outCh;
            crc = crcUpdate(crc, outCh);
            --room;
            --outLen;
        }
        if (nUsed == nblock) {
            done = true;
            break;
        }
        uint8_t b = links.next(tPos);
        ++nUsed;
        if constexpr (Randomised) {
            // A loaded value of 5 spans five entries and flips the lowest bit of the fourth, where
            // the countdown reaches 1.
            if (s.randCountdown == 0) {
                s.randCountdown = kRandNums[s.randPos];
                s.randPos = (s.randPos + 1) & 511;
            }
            if (--s.randCountdown == 1)
                b ^= 1;
        }
        // outCh still holds the run's byte, so four 'a' and a 3 write seven. A count of 0 writes
        // nothing, and the next entry starts a new run even if it is the same byte.
        if (repeat == 4) {
            outLen = b;
            repeat = 0;
            continue;
        }
        repeat = (b == prev && repeat > 0) ? repeat + 1 : 1;
        prev = b;
        outCh = b;
        outLen = 1;
    }
stop:
    addTotal(strm.totalOutLo, strm.totalOutHi, strm.availOut - room);
    strm.nextOut = out;
    strm.availOut = room;
    s.calcBlockCrc = crc;
    s.tPos = tPos;
    s.nUsed = nUsed;
    s.prevByte = prev;
    s.repeat = repeat;
    s.outLen = outLen;
    s.outCh = outCh;
    return done;
}

bool writeDecodedBlock(DecodeState &s)
{
    // The link form and the randomisation are chosen once per block, which keeps both tests out of
    // the byte loop.
    if (s.small) {
        SmallLinks links{s};
        return s.randomised ? writeBlock<SmallLinks, true>(s, links) : writeBlock<SmallLinks, false>(s, links);
    }
    FastLinks links{s.tt};
    return s.randomised ? writeBlock<FastLinks, true>(s, links) : writeBlock<FastLinks, false>(s, links);
}

} // namespace
} // namespace bz2

using namespace bz2;

int32_t bzip2DecompressInit(Bzip2Stream *strm, int32_t small)
{
    if (!strm || (small != 0 && small != 1))
        return kParamError;
    DecodeState *s = new (std::nothrow) DecodeState;
    if (!s)
        return kMemError;
    s->stream = strm;
    s->small = small == 1;
    strm->state = s;
    strm->totalInLo = strm->totalInHi = strm->totalOutLo = strm->totalOutHi = 0;
    return kOk;
}

int32_t bzip2Decompress(Bzip2Stream *strm)
{
    DecodeState *s = stateOf(strm);
    if (!s)
        return kParamError;
    for (;;) {
        if (s->phase == kPhaseIdle)
            return kSequenceError;
        if (s->phase == kPhaseOutput) {
            // The output window is full; the caller makes room and calls again.
            if (!writeDecodedBlock(*s))
                return kOk;
            s->calcBlockCrc = ~s->calcBlockCrc;
            if (s->calcBlockCrc != s->storedBlockCrc)
                return kBlockCrcError;
            // Rotating left by one before the XOR makes the result depend on the order of the
            // blocks.
            s->calcCombinedCrc = ((s->calcCombinedCrc << 1) | (s->calcCombinedCrc >> 31)) ^ s->calcBlockCrc;
            s->phase = kPhaseBlockStart;
        }
        int32_t rc = decodeBlock(*s);
        if (rc == kStreamEnd)
            return s->storedCombinedCrc == s->calcCombinedCrc ? kStreamEnd : kStreamCrcError;
        // No block is ready, so decodeBlock's code, whether a plain stop or an error, goes to the
        // caller.
        if (s->phase != kPhaseOutput)
            return rc;
    }
}

int32_t bzip2DecompressEnd(Bzip2Stream *strm)
{
    DecodeState *s = stateOf(strm);
    if (!s)
        return kParamError;
    delete[] s->tt;
    delete[] s->ll16;
    delete[] s->ll4;
    delete s;
    strm->state = nullptr;
    return kOk;
}
