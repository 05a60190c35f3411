// The bzip2 block decoder. It is resumable at every bit: each read point is
// a case label of the switch on the saved phase, so a call that ran out of
// input returns and the next call jumps straight back to the read it left.
#include <cstddef>
#include <new>

#include "compress/Bzip2DecodeState.h"
#include "compress/Bzip2Tables.h"

namespace bz2 {
namespace {

// Delivers the next n bits, most significant first, in out. When input runs out, the bytes already
// pulled stay in bsBuff and out is untouched, so repeating the same call with more input gives the
// value an uninterrupted call would have given. The widest request here is 20 bits, so the loop
// stops with at most 27 live bits and the 32-bit buffer cannot overflow.
bool takeBits(DecodeState &s, int32_t n, int32_t &out)
{
    Bzip2Stream &strm = *s.stream;
    while (s.bsLive < n) {
        if (strm.availIn == 0)
            return false;
        s.bsBuff = (s.bsBuff << 8) | *strm.nextIn++;
        s.bsLive += 8;
        --strm.availIn;
        addTotal(strm.totalInLo, strm.totalInHi, 1);
    }
    // The unread bits are the low bsLive bits of bsBuff; older ones above them are stale and get
    // masked off. With bsLive 11 and n 3, the shift by 8 brings down the top three live bits and 8
    // remain.
    out = static_cast<int32_t>((s.bsBuff >> (s.bsLive - n)) & ((1u << n) - 1));
    s.bsLive -= n;
    return true;
}

// Builds the canonical decoding tables for group t from its code lengths. BZ_SYMBOL then needs one
// comparison per code length: a code of length L is complete once it is <= limit[L], and perm[code
// - base[L]] is its symbol. Lengths must already be within 1 to kMaxCodeLen, because they index
// base directly.
void makeDecodeTables(DecodeState &s, int32_t t, int32_t alphaSize)
{
    const uint8_t *length = s.len[t];
    int32_t *limit = s.limit[t], *base = s.base[t], *perm = s.perm[t];
    int32_t minLen = 32, maxLen = 0;
    for (int32_t i = 0; i < alphaSize; ++i) {
        maxLen = length[i] > maxLen ? length[i] : maxLen;
        minLen = length[i] < minLen ? length[i] : minLen;
    }
    // Lists the symbols by code length, and by symbol value within one length, which is the order
    // in which canonical codes are assigned. Lengths {2, 1, 3, 3} give perm {1, 0, 2, 3}.
    int32_t pp = 0;
    for (int32_t i = minLen; i <= maxLen; ++i)
        for (int32_t j = 0; j < alphaSize; ++j)
            if (length[j] == i)
                perm[pp++] = j;
    for (int32_t i = 0; i <= kMaxCodeLen + 2; ++i)
        base[i] = limit[i] = 0;
    // Counting one slot higher makes the running sum below leave in base[L] the number of codes
    // shorter than L. For lengths {2, 1, 3, 3} that is base[2] = 1, base[3] = 2 and base[4] = 4.
    for (int32_t i = 0; i < alphaSize; ++i)
        ++base[length[i] + 1];
    for (int32_t i = 1; i <= kMaxCodeLen + 2; ++i)
        base[i] += base[i - 1];
    int32_t vec = 0;
    // vec is the first code value not yet assigned at length i, and doubles when the codes grow by
    // a bit. The lengths {2, 1, 3, 3} give limit[1] = 0, limit[2] = 2 and limit[3] = 7.
    for (int32_t i = minLen; i <= maxLen; ++i) {
        vec += base[i + 1] - base[i];
        limit[i] = vec - 1;
        vec <<= 1;
    }
    // Changes base from a count into the offset to subtract from a code. This has to follow the
    // limit loop, which still needs the counts. In the example base[2] = 2 - 1 = 1 and base[3] = 6
    // - 2 = 4, so code 110 (6) selects perm[2], symbol 2.
    for (int32_t i = minLen + 1; i <= maxLen; ++i)
        base[i] = ((limit[i - 1] + 1) << 1) - base[i];
    s.minLens[t] = minLen;
}

// Starts the move-to-front list as 0 to 255 in order, packed at the top of the 4096-byte array:
// segment 0 begins at 3840 and segment 15 at 4080. The free room below lets segments slide down as
// entries move to the front.
void initMtf(DecodeState &s)
{
    int32_t kk = 4095;
    for (int32_t ii = 15; ii >= 0; --ii) {
        for (int32_t jj = 15; jj >= 0; --jj)
            s.mtfa[kk--] = static_cast<uint8_t>(ii * 16 + jj);
        s.mtfbase[ii] = kk + 1;
    }
}

// Moves the entry at list position nn to the front and returns it. The list
// lies in 16 segments so that a move shifts one segment, not 256 entries.
uint8_t mtfTake(DecodeState &s, uint32_t nn)
{
    uint8_t *a = s.mtfa;
    int32_t *sb = s.mtfbase;
    // Positions in the first segment need only a shift within it, so no segment start changes.
    if (nn < 16) {
        int32_t pp = sb[0];
        uint8_t uc = a[pp + nn];
        for (; nn > 0; --nn)
            a[pp + nn] = a[pp + nn - 1];
        a[pp] = uc;
        return uc;
    }
    // Position 37, for example, is offset 5 of segment 2. Closing the gap there shifts entries up
    // from the segment's start, which frees its first slot.
    int32_t lno = static_cast<int32_t>(nn / 16);
    int32_t pp = sb[lno] + static_cast<int32_t>(nn % 16);
    uint8_t uc = a[pp];
    for (; pp > sb[lno]; --pp)
        a[pp] = a[pp - 1];
    ++sb[lno];
    // Each segment from lno down to 1 takes the last entry of the one before it into its first
    // slot, which keeps every segment at 16 entries. Going downwards matters: an entry must be
    // copied out before its own segment moves.
    for (; lno > 0; --lno) {
        --sb[lno];
        a[sb[lno]] = a[sb[lno - 1] + 15];
    }
    a[--sb[0]] = uc;
    // Segment 0 has reached the bottom of the array, so the next long move would have no slot. All
    // segments are packed at the top again. Copying from the last entry backwards is sound because
    // no segment ever lies above its initial place, so unread entries are not overwritten.
    if (sb[0] == 0) {
        int32_t kk = 4095;
        for (int32_t ii = 15; ii >= 0; --ii) {
            for (int32_t jj = 15; jj >= 0; --jj)
                a[kk--] = a[sb[ii] + jj];
            sb[ii] = kk + 1;
        }
    }
    return uc;
}

// Allocates for the largest block the stream header permits, once per stream, so later blocks
// reuse the arrays. In small mode one of the two allocations may succeed when false is returned;
// its pointer stays in the state.
bool allocateLinks(DecodeState &s)
{
    size_t n = 100000u * static_cast<size_t>(s.blockSize100k);
    if (s.small) {
        s.ll16 = new (std::nothrow) uint16_t[n];
        s.ll4 = new (std::nothrow) uint8_t[(n + 1) / 2];
        return s.ll16 && s.ll4;
    }
    s.tt = new (std::nothrow) uint32_t[n];
    return s.tt != nullptr;
}

// Stores a 20-bit link: 16 bits in ll16 and 4 in half a byte of ll4, low half for even i, high
// half for odd. Twenty bits are enough, since positions stay below 900,000. The other half belongs
// to the neighbouring entry and is preserved.
inline void setLink(DecodeState &s, int32_t i, uint32_t v)
{
    s.ll16[i] = static_cast<uint16_t>(v & 0xFFFF);
    uint8_t &pair = s.ll4[i >> 1];
    if (i & 1)
        pair = static_cast<uint8_t>((pair & 0x0F) | ((v >> 16) << 4));
    else
        pair = static_cast<uint8_t>((pair & 0xF0) | (v >> 16));
}

inline uint32_t getLink(const DecodeState &s, int32_t i)
{
    // The shift is 0 for even i and 4 for odd i, matching the halves chosen in setLink.
    return s.ll16[i] | ((static_cast<uint32_t>(s.ll4[i >> 1] >> ((i << 2) & 4)) & 0xF) << 16);
}

// Turns the decoded entries into the inverse-transform links.
int32_t buildLinks(DecodeState &s, int32_t nblock)
{
    // Also rejects an empty block, as no origin lies below an nblock of 0. Without this check the
    // origin would index entries that were not decoded.
    if (s.origPtr < 0 || s.origPtr >= nblock)
        return kOriginOutsideBlock;
    // cftab[b] becomes the number of entries with a byte smaller than b, which is where b's run
    // starts in the sorted block. Both modes advance a copy, so cftab itself keeps these starts.
    s.cftab[0] = 0;
    for (int32_t i = 1; i <= 256; ++i)
        s.cftab[i] = s.cftab[i - 1] + s.unzftab[i - 1];
    if (s.small) {
        int32_t next[256];
        for (int32_t i = 0; i < 256; ++i)
            next[i] = s.cftab[i];
        for (int32_t i = 0; i < nblock; ++i) {
            // The byte must be read before setLink, which overwrites the same entry. Entry i now
            // points to the sorted position of its byte; the chain is reversed below to run the
            // other way.
            uint8_t uc = static_cast<uint8_t>(s.ll16[i]);
            setLink(s, i, static_cast<uint32_t>(next[uc]++));
        }
        // Reverse the chain through the origin in place.
        int32_t i = s.origPtr;
        int32_t j = static_cast<int32_t>(getLink(s, i));
        // Only the links on the cycle through the origin are turned round. Each step needs the old
        // link of j before replacing it, hence tmp.
        do {
            int32_t tmp = static_cast<int32_t>(getLink(s, j));
            setLink(s, j, static_cast<uint32_t>(i));
            i = j;
            j = tmp;
        } while (i != s.origPtr);
        s.tPos = static_cast<uint32_t>(s.origPtr);
    } else {
        int32_t next[256];
        for (int32_t i = 0; i < 256; ++i)
            next[i] = s.cftab[i];
        for (int32_t i = 0; i < nblock; ++i) {
            uint8_t uc = static_cast<uint8_t>(s.tt[i] & 0xFF);
            // The target may be an entry the loop has not reached yet. That is harmless, because
            // only bits above the low byte are set and only the low byte is read. The decoding
            // loops stored plain bytes, so those upper 24 bits are still zero.
            s.tt[next[uc]++] |= static_cast<uint32_t>(i) << 8;
        }
        s.tPos = s.tt[s.origPtr] >> 8;
    }
    // Resets the output position, run and checksum state for the new block. The phase changes only
    // here, after the links are complete, so a failed block does not reach kPhaseOutput.
    s.nblock = nblock;
    s.nUsed = 0;
    s.prevByte = -1;
    s.repeat = 0;
    s.outLen = 0;
    s.randCountdown = 0;
    s.randPos = 0;
    s.calcBlockCrc = 0xFFFFFFFF;
    s.phase = kPhaseOutput;
    return kOk;
}

} // namespace

// A read point: phase ph reads n bits into v, or saves everything and returns.
#define BZ_READ(ph, v, n)                                                                                           \
    s.phase = ph;                                                                                                   \
    [[fallthrough]];                                                                                                \
    case ph:                                                                                                        \
        if (!takeBits(s, n, v)) {                                                                                   \
            rc = kOk;                                                                                               \
            goto save;                                                                                              \
        }

// Leaves through save so that the variables are written back. The do-while wrapper makes it one
// statement, usable after an if without braces.
#define BZ_FAIL(code)                                                                                               \
    do {                                                                                                            \
        rc = code;                                                                                                  \
        goto save;                                                                                                  \
    } while (0)

// One Huffman-coded symbol with the current group's table.
#define BZ_SYMBOL(ph1, ph2, out)                                                                                    \
    if (groupPos == 0) {                                                                                            \
        if (++groupNo >= nSelectors)                                                                                \
            BZ_FAIL(kBadSelectorGroup);                                                                             \
        groupPos = kGroupSize;                                                                                      \
        gSel = s.selector[groupNo];                                                                                 \
    }                                                                                                               \
    --groupPos;                                                                                                     \
    zn = s.minLens[gSel];                                                                                           \
    BZ_READ(ph1, zvec, zn)                                                                                          \
    for (;;) {                                                                                                      \
        if (zn > kMaxCodeLen)                                                                                       \
            BZ_FAIL(kCodeTooLong);                                                                                  \
        if (zvec <= s.limit[gSel][zn])                                                                              \
            break;                                                                                                  \
        ++zn;                                                                                                       \
        BZ_READ(ph2, zj, 1)                                                                                         \
        zvec = (zvec << 1) | zj;                                                                                    \
    }                                                                                                               \
    if (zvec - s.base[gSel][zn] < 0 || zvec - s.base[gSel][zn] >= alphaSize)                                        \
        BZ_FAIL(kBadCodeValue);                                                                                     \
    out = s.perm[gSel][zvec - s.base[gSel][zn]];

// Works on local copies of the saved variables and writes them back at save. A variable whose
// value must survive a read has to be in Saved, in the load below and in the list at save. uc is
// left out because its value is used up before the next read.
int32_t decodeBlock(DecodeState &s)
{
    if (s.phase == kPhaseStreamStart)
        s.saved = {};
    int32_t rc = kOk;
    int32_t uc = 0;
    DecodeState::Saved &v = s.saved;
    int32_t i = v.i, j = v.j, t = v.t, alphaSize = v.alphaSize, nGroups = v.nGroups, nSelectors = v.nSelectors,
            eob = v.eob, groupNo = v.groupNo, groupPos = v.groupPos, nextSym = v.nextSym, nblockMax = v.nblockMax,
            nblock = v.nblock, es = v.es, n = v.n, curr = v.curr, zn = v.zn, zvec = v.zvec, zj = v.zj, gSel = v.gSel;

    switch (s.phase) {
    case kPhaseStreamStart:
        if (!takeBits(s, 8, uc))
            goto save;
        if (uc != 'B')
            BZ_FAIL(kBadStreamMagic1);
        BZ_READ(11, uc, 8)
        if (uc != 'Z')
            BZ_FAIL(kBadStreamMagic2);
        BZ_READ(12, uc, 8)
        if (uc != 'h')
            BZ_FAIL(kBadStreamMagic3);
        BZ_READ(13, s.blockSize100k, 8)
        if (s.blockSize100k < '1' || s.blockSize100k > '9')
            BZ_FAIL(kBadBlockSize);
        // Turns the digit into 1 to 9. It lies after read point 13, so a later resume does not
        // subtract twice.
        s.blockSize100k -= '0';
        if (!allocateLinks(s))
            BZ_FAIL(kMemError);

        // Both a following block and the end mark start here; the first byte decides which. This
        // label equals kPhaseBlockStart, so setting that phase enters the decoder here without
        // repeating the stream header.
        BZ_READ(14, uc, 8)
        if (uc == 0x17)
            goto endOfStream;
        if (uc != 0x31)
            BZ_FAIL(kBadBlockHeader);
        BZ_READ(15, uc, 8)
        if (uc != 0x41)
            BZ_FAIL(-16);
        BZ_READ(16, uc, 8)
        if (uc != 0x59)
            BZ_FAIL(-17);
        BZ_READ(17, uc, 8)
        if (uc != 0x26)
            BZ_FAIL(-18);
        BZ_READ(18, uc, 8)
        if (uc != 0x53)
            BZ_FAIL(-20);
        BZ_READ(19, uc, 8)
        if (uc != 0x59)
            BZ_FAIL(-21);
        ++s.blockNo;
        // Cleared ahead of the read point, not after it: a resume enters at the label below and
        // keeps the bytes already shifted in.
        s.storedBlockCrc = 0;
        BZ_READ(20, uc, 8)
        s.storedBlockCrc = (s.storedBlockCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(21, uc, 8)
        s.storedBlockCrc = (s.storedBlockCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(22, uc, 8)
        s.storedBlockCrc = (s.storedBlockCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(23, uc, 8)
        s.storedBlockCrc = (s.storedBlockCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(24, uc, 1)
        s.randomised = uc != 0;
        s.origPtr = 0;
        BZ_READ(25, uc, 8)
        s.origPtr = (s.origPtr << 8) | uc;
        BZ_READ(26, uc, 8)
        s.origPtr = (s.origPtr << 8) | uc;
        BZ_READ(27, uc, 8)
        s.origPtr = (s.origPtr << 8) | uc;
        if (s.origPtr < 0)
            BZ_FAIL(kBadOrigin);
        // A coarse bound, since the block's real length is not known yet. buildLinks makes the
        // exact check.
        if (s.origPtr > 10 + 100000 * s.blockSize100k)
            BZ_FAIL(kOriginTooLarge);

        // The used bytes come as a two-level map: 16 flags for ranges of 16 values, then 16 flags
        // for each range in use. Range 6, flag 1 stands for byte 97.
        for (i = 0; i < 16; ++i) {
            BZ_READ(28, uc, 1)
            s.inUse16[i] = uc == 1;
        }
        for (i = 0; i < 256; ++i)
            s.inUse[i] = false;
        for (i = 0; i < 16; ++i)
            if (s.inUse16[i])
                for (j = 0; j < 16; ++j) {
                    BZ_READ(29, uc, 1)
                    if (uc == 1)
                        s.inUse[i * 16 + j] = true;
                }
        s.nInUse = 0;
        for (i = 0; i < 256; ++i)
            if (s.inUse[i])
                s.seqToUnseq[s.nInUse++] = static_cast<uint8_t>(i);
        if (s.nInUse == 0)
            BZ_FAIL(kNoUsedBytes);
        // The alphabet holds two run symbols, nInUse - 1 symbols for list positions from 1 up, and
        // the end-of-block symbol. Position 0 needs no symbol of its own because runs express it.
        alphaSize = s.nInUse + 2;

        BZ_READ(30, nGroups, 3)
        if (nGroups < 2 || nGroups > kMaxGroups)
            BZ_FAIL(kBadTableCount);
        BZ_READ(31, nSelectors, 15)
        if (nSelectors < 1)
            BZ_FAIL(kNoSelectors);
        for (i = 0; i < nSelectors; ++i) {
            // Each selector is a count of 1 bits closed by a 0, so 110 reads as 2. The count must
            // stay below nGroups because it becomes an index into pos.
            for (j = 0;;) {
                BZ_READ(32, uc, 1)
                if (uc == 0)
                    break;
                if (++j >= nGroups)
                    BZ_FAIL(kBadSelector);
            }
            // Selectors beyond what any block can use are read and dropped.
            if (i < kMaxSelectors)
                s.selectorMtf[i] = static_cast<uint8_t>(j);
        }
        if (nSelectors > kMaxSelectors)
            nSelectors = kMaxSelectors;
        {
            uint8_t pos[kMaxGroups];
            for (int32_t k = 0; k < nGroups; ++k)
                pos[k] = static_cast<uint8_t>(k);
            // Undoes the move-to-front coding of the selectors. With three groups, the coded
            // values 2, 1 select group 2 (list now 2, 0, 1) and then group 0. Nothing is read
            // here, so pos needs no saving.
            for (int32_t k = 0; k < nSelectors; ++k) {
                int32_t m = s.selectorMtf[k];
                uint8_t tmp = pos[m];
                for (; m > 0; --m)
                    pos[m] = pos[m - 1];
                pos[0] = tmp;
                s.selector[k] = tmp;
            }
        }

        for (t = 0; t < nGroups; ++t) {
            BZ_READ(33, curr, 5)
            for (i = 0; i < alphaSize; ++i) {
                // Lengths are coded as changes from the previous one: 0 accepts curr, 10 adds one,
                // 11 subtracts one. From 5, the bits 100 store 6. The range is tested after each
                // change, so a length that makeDecodeTables would index with is within 1 to 20.
                for (;;) {
                    if (curr < 1 || curr > kMaxCodeLen)
                        BZ_FAIL(kBadCodeLength);
                    BZ_READ(34, uc, 1)
                    if (uc == 0)
                        break;
                    BZ_READ(35, uc, 1)
                    curr += uc == 0 ? 1 : -1;
                }
                s.len[t][i] = static_cast<uint8_t>(curr);
            }
        }
        for (t = 0; t < nGroups; ++t)
            makeDecodeTables(s, t, alphaSize);

        eob = s.nInUse + 1;
        nblockMax = 100000 * s.blockSize100k;
        // With no symbols left in group -1, the first BZ_SYMBOL steps to group 0 and loads its
        // selector.
        groupNo = -1;
        groupPos = 0;
        for (i = 0; i < 256; ++i)
            s.unzftab[i] = 0;
        initMtf(s);
        nblock = 0;

        BZ_SYMBOL(36, 37, nextSym)
        for (;;) {
            if (nextSym == eob)
                break;
            // Run symbols are digits worth 1 or 2, lowest first, with weights 1, 2, 4 and so on.
            // Starting es at -1 and adding 1 afterwards gives the length: run A then run B is 1 +
            // 2 * 2 = 5.
            if (nextSym == kRunA || nextSym == kRunB) {
                es = -1;
                n = 1;
                do {
                    es += (nextSym == kRunA ? 1 : 2) * n;
                    n *= 2;
                    // Refused before the run value can overflow.
                    if (es >= nblockMax)
                        BZ_FAIL(s.small ? kRunTooLongSmall : kRunTooLongFast);
                    BZ_SYMBOL(38, 39, nextSym)
                } while (nextSym == kRunA || nextSym == kRunB);
                ++es;
                // The loop bounded the run by a whole block; this bounds it by the room left,
                // before anything is written.
                if (es > nblockMax - nblock)
                    BZ_FAIL(s.small ? kRunTooLongSmall : kRunTooLongFast);
                // A run repeats the byte at the front of the list and leaves the list unchanged.
                uc = s.seqToUnseq[s.mtfa[s.mtfbase[0]]];
                s.unzftab[uc] += es;
                if (s.small)
                    for (; es > 0; --es)
                        s.ll16[nblock++] = static_cast<uint16_t>(uc);
                else
                    for (; es > 0; --es)
                        s.tt[nblock++] = static_cast<uint32_t>(uc);
                // The symbol that ended the run is already in nextSym, so the loop must handle it
                // without reading another.
                continue;
            }
            if (nblock >= nblockMax)
                BZ_FAIL(kBlockFull);
            // Symbol 2 is list position 1, hence the minus one. The largest value here is nInUse,
            // giving position nInUse - 1, so the entry taken is a valid index into seqToUnseq.
            uc = s.seqToUnseq[mtfTake(s, static_cast<uint32_t>(nextSym - 1))];
            ++s.unzftab[uc];
            if (s.small)
                s.ll16[nblock] = static_cast<uint16_t>(uc);
            else
                s.tt[nblock] = static_cast<uint32_t>(uc);
            ++nblock;
            BZ_SYMBOL(40, 41, nextSym)
        }
        rc = buildLinks(s, nblock);
        goto save;

    endOfStream:
        BZ_READ(42, uc, 8)
        if (uc != 0x72)
            BZ_FAIL(-33);
        BZ_READ(43, uc, 8)
        if (uc != 0x45)
            BZ_FAIL(-34);
        BZ_READ(44, uc, 8)
        if (uc != 0x38)
            BZ_FAIL(-35);
        BZ_READ(45, uc, 8)
        if (uc != 0x50)
            BZ_FAIL(-36);
        BZ_READ(46, uc, 8)
        if (uc != 0x90)
            BZ_FAIL(-37);
        s.storedCombinedCrc = 0;
        BZ_READ(47, uc, 8)
        s.storedCombinedCrc = (s.storedCombinedCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(48, uc, 8)
        s.storedCombinedCrc = (s.storedCombinedCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(49, uc, 8)
        s.storedCombinedCrc = (s.storedCombinedCrc << 8) | static_cast<uint32_t>(uc);
        BZ_READ(50, uc, 8)
        s.storedCombinedCrc = (s.storedCombinedCrc << 8) | static_cast<uint32_t>(uc);
        // The idle phase has no case label, so another call after the end mark returns
        // kSequenceError.
        s.phase = kPhaseIdle;
        rc = kStreamEnd;
        goto save;

    default:
        rc = kSequenceError;
    }

save:
    // The values are matched to Saved by position alone, so this order must equal the member order
    // there.
    v = {i, j, t, alphaSize, nGroups, nSelectors, eob, groupNo, groupPos, nextSym, nblockMax, nblock, es, n, curr,
         zn, zvec, zj, gSel};
    return rc;
}

#undef BZ_READ
#undef BZ_FAIL
#undef BZ_SYMBOL

} // namespace bz2
