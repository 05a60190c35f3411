// The compression side of the bzip2 stream layer: the first run-length
// stage (runs of 4 to 255 equal bytes become four copies and a count), the
// block collection, and the run / flush / finish modes of the step.
#include <cstddef>
#include <new>

#include "compress/Bzip2EncodeState.h"
#include "compress/Bzip2Tables.h"

namespace bz2 {
namespace {

// Collects the caller's bytes as runs in a block, has the block compressed when it is full or the
// input is to end, and drains the result into the output window. The phase says whether
// handleCompress is filling a block or draining one; the mode says whether more input may follow.
// Both live in the encode state with the open run, so a step can stop at either window's edge and
// resume in the next call.
constexpr int32_t kModeIdle = 1, kModeRunning = 2, kModeFlushing = 3, kModeFinishing = 4;
constexpr int32_t kPhaseOutput = 1, kPhaseInput = 2;

// Leaves runByte and runLength alone: a run still open when a block fills goes into the next
// block, and its bytes count in that block's CRC.
void prepareNewBlock(EncodeState &s)
{
    s.nblock = 0;
    s.numZ = 0;
    s.outPos = 0;
    s.blockCrc = 0xFFFFFFFF;
    for (bool &u : s.inUse)
        u = false;
    ++s.blockNo;
}

// A runByte of 256 lies outside the byte range and means that no run is open.
bool runPending(const EncodeState &s) { return s.runByte < 256 && s.runLength > 0; }

// The CRC covers the original bytes, not the shortened form: a run of seven 'a' updates it seven
// times but stores four 'a' and a 3.
void addRunToBlock(EncodeState &s)
{
    uint8_t ch = static_cast<uint8_t>(s.runByte);
    for (int32_t i = 0; i < s.runLength; ++i)
        s.blockCrc = crcUpdate(s.blockCrc, ch);
    s.inUse[ch] = true;
    int32_t copies = s.runLength < 4 ? s.runLength : 4;
    for (int32_t i = 0; i < copies; ++i)
        s.block[s.nblock++] = ch;
    if (s.runLength >= 4) {
        // The count is an entry of the block like the others, so its value must be marked as used
        // too.
        s.inUse[s.runLength - 4] = true;
        s.block[s.nblock++] = static_cast<uint8_t>(s.runLength - 4);
    }
}

void flushRun(EncodeState &s)
{
    if (s.runByte < 256)
        addRunToBlock(s);
    s.runByte = 256;
    s.runLength = 0;
}

inline void addByte(EncodeState &s, uint32_t c)
{
    if (c != s.runByte && s.runLength == 1) {
        // The common case: a run of one ends.
        uint8_t ch = static_cast<uint8_t>(s.runByte);
        s.blockCrc = crcUpdate(s.blockCrc, ch);
        s.inUse[ch] = true;
        s.block[s.nblock++] = ch;
        // runLength is already 1, which is right for the new byte as well.
        s.runByte = c;
    } else if (c != s.runByte || s.runLength == 255) {
        // Also reached for the first byte after a reset, when there is no run to store. A run is
        // cut at 255, so the stored count is at most 251, and a 256th equal byte opens a new run.
        if (s.runByte < 256)
            addRunToBlock(s);
        s.runByte = c;
        s.runLength = 1;
    } else {
        ++s.runLength;
    }
}

bool copyInput(EncodeState &s)
{
    Bzip2Stream &strm = *s.stream;
    bool limited = s.mode != kModeRunning;
    uint32_t taken = 0;
    // While flushing or finishing, only the input promised when that mode began is taken.
    while (s.nblock < s.nblockMax && taken < strm.availIn && (!limited || taken < s.promised))
        addByte(s, strm.nextIn[taken++]);
    strm.nextIn += taken;
    strm.availIn -= taken;
    addTotal(strm.totalInLo, strm.totalInHi, taken);
    if (limited)
        s.promised -= taken;
    return taken > 0;
}

bool copyOutput(EncodeState &s)
{
    Bzip2Stream &strm = *s.stream;
    uint32_t waiting = static_cast<uint32_t>(s.numZ - s.outPos);
    uint32_t n = waiting < strm.availOut ? waiting : strm.availOut;
    for (uint32_t i = 0; i < n; ++i)
        strm.nextOut[i] = s.zbits[s.outPos + i];
    s.outPos += static_cast<int32_t>(n);
    strm.nextOut += n;
    strm.availOut -= n;
    addTotal(strm.totalOutLo, strm.totalOutHi, n);
    return n > 0;
}

// Alternates between draining and filling until a window or the promised input runs out; returns
// whether any byte moved in or out.
bool handleCompress(EncodeState &s)
{
    bool progressIn = false, progressOut = false;
    for (;;) {
        if (s.phase == kPhaseOutput) {
            progressOut |= copyOutput(s);
            // The output window is full; the phase stays, so the next call goes on from outPos.
            if (s.outPos < s.numZ)
                break;
            if (s.mode == kModeFinishing && s.promised == 0 && !runPending(s))
                break;
            prepareNewBlock(s);
            s.phase = kPhaseInput;
            // A flush ends only after the new block is prepared, so that running mode can go
            // straight on with input.
            if (s.mode == kModeFlushing && s.promised == 0 && !runPending(s))
                break;
        }
        if (s.phase == kPhaseInput) {
            progressIn |= copyInput(s);
            // Tested before the full-block case: if the last promised byte also fills the block,
            // that block still takes in the open run and, when finishing, is marked as the last.
            if (s.mode != kModeRunning && s.promised == 0) {
                flushRun(s);
                compressBlock(s, s.mode == kModeFinishing);
                s.phase = kPhaseOutput;
            } else if (s.nblock >= s.nblockMax) {
                compressBlock(s, false);
                s.phase = kPhaseOutput;
            } else if (s.stream->availIn == 0) {
                break;
            }
        }
    }
    return progressIn || progressOut;
}

EncodeState *stateOf(Bzip2Stream *strm)
{
    if (!strm || !strm->state)
        return nullptr;
    EncodeState *s = static_cast<EncodeState *>(strm->state);
    // The state is tied to the address of its stream record, so a copied or moved record is
    // refused.
    return s->kind == kEncodeKind && s->stream == strm ? s : nullptr;
}

void freeArrays(EncodeState *s)
{
    delete[] s->arr1;
    delete[] s->arr2;
    delete[] s->ftab;
}

} // namespace
} // namespace bz2

using namespace bz2;

int32_t bzip2CompressInit(Bzip2Stream *strm, int32_t blockSize, int32_t workFactor)
{
    if (!strm || blockSize < 1 || blockSize > 9 || workFactor < 0 || workFactor > 250)
        return kParamError;
    if (workFactor == 0)
        workFactor = 30;
    EncodeState *s = new (std::nothrow) EncodeState;
    if (!s)
        return kMemError;
    size_t n = 100000u * static_cast<size_t>(blockSize);
    s->arr1 = new (std::nothrow) uint32_t[n];
    s->arr2 = new (std::nothrow) uint32_t[n + kOvershoot];
    s->ftab = new (std::nothrow) uint32_t[65537];
    if (!s->arr1 || !s->arr2 || !s->ftab) {
        freeArrays(s);
        delete s;
        return kMemError;
    }
    s->stream = strm;
    s->blockNo = 0;
    s->phase = kPhaseInput;
    s->mode = kModeRunning;
    s->combinedCrc = 0;
    s->blockSize100k = blockSize;
    // The margin leaves room for late entries: the byte taken at nblockMax - 1 can store five, and
    // flushRun five more, which ends at n - 10.
    s->nblockMax = static_cast<int32_t>(n) - 19;
    s->workFactor = workFactor;
    // These are views into arr1 and arr2, not allocations of their own; freeArrays must not free
    // them separately.
    s->block = reinterpret_cast<uint8_t *>(s->arr2);
    s->mtfv = reinterpret_cast<uint16_t *>(s->arr1);
    s->ptr = s->arr1;
    s->zbits = nullptr;
    strm->state = s;
    strm->totalInLo = strm->totalInHi = strm->totalOutLo = strm->totalOutHi = 0;
    s->runByte = 256;
    s->runLength = 0;
    prepareNewBlock(*s);
    return kOk;
}

int32_t bzip2Compress(Bzip2Stream *strm, int32_t action)
{
    EncodeState *s = stateOf(strm);
    if (!s)
        return kParamError;
    switch (s->mode) {
    case kModeIdle:
        return kSequenceError;
    case kModeRunning:
        // A run call that can neither take input nor give output is reported as a parameter error.
        if (action == kRun)
            return handleCompress(*s) ? kRunOk : kParamError;
        if (action != kFlush && action != kFinish)
            return kParamError;
        // Fixes how much input belongs to the flush or finish, then enters again under the new
        // mode. With 10 bytes available, promised is 10 and falls as they are taken.
        s->promised = strm->availIn;
        s->mode = action == kFlush ? kModeFlushing : kModeFinishing;
        return bzip2Compress(strm, action);
    case kModeFlushing:
        // Until the flush is done the caller must repeat the same action and leave availIn as the
        // last step left it.
        if (action != kFlush || s->promised != strm->availIn)
            return kSequenceError;
        handleCompress(*s);
        if (s->promised > 0 || runPending(*s) || s->outPos < s->numZ)
            return kFlushOk;
        s->mode = kModeRunning;
        return kRunOk;
    case kModeFinishing:
        if (action != kFinish || s->promised != strm->availIn)
            return kSequenceError;
        // Unlike a flush, a finish step that moves no byte, for example with no output room, is an
        // error.
        if (!handleCompress(*s))
            return kSequenceError;
        if (s->promised > 0 || runPending(*s) || s->outPos < s->numZ)
            return kFinishOk;
        // After this only bzip2CompressEnd is useful; further steps give a sequence error.
        s->mode = kModeIdle;
        return kStreamEnd;
    }
    return kOk;
}

int32_t bzip2CompressEnd(Bzip2Stream *strm)
{
    EncodeState *s = stateOf(strm);
    if (!s)
        return kParamError;
    freeArrays(s);
    delete s;
    strm->state = nullptr;
    return kOk;
}
