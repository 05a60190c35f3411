// One bzip2 block into bits: sort, move-to-front with RUNA/RUNB zero runs,
// 2 to 6 Huffman tables chosen per group of 50 symbols, and the framing of
// the bzip2 file format around it.
#include "compress/Bzip2EncodeState.h"

namespace bz2 {
namespace {

// The tables are refined with codes of at most 17 bits: the published
// compressor's limit since its 1.0.3 release. Keeping it makes our output
// byte-identical to that compressor's; any decoder accepts up to 20.
constexpr int32_t kRefineMaxLen = 17;
// Each round picks tables with the current lengths and then rebuilds the lengths from those picks,
// so changing the count changes the output bytes.
constexpr int32_t kRefineRounds = 4;
// Starting costs rather than real code lengths: 0 inside a table's own symbol range and 15 outside
// it, which steers the first round towards the table covering most of a group.
constexpr uint8_t kLesserCost = 0;
constexpr uint8_t kGreaterCost = 15;

// Pending bits sit at the top of the 32-bit bsBuff, first bit highest, and bsLive counts them.
// Both live in EncodeState, so a partial byte left by one block is continued by the next.
class BitWriter {
public:
    explicit BitWriter(EncodeState &s) : m_s(s) {}
    // Whole bytes are drained first, leaving at most 7 live bits, so n can be up to 25. The value
    // must fit in n bits, or the OR would spoil bits already queued. With 3 bits live and n = 5, v
    // is shifted left by 24, right behind them.
    void put(int32_t n, uint32_t v)
    {
        while (m_s.bsLive >= 8) {
            m_s.zbits[m_s.numZ++] = static_cast<uint8_t>(m_s.bsBuff >> 24);
            m_s.bsBuff <<= 8;
            m_s.bsLive -= 8;
        }
        m_s.bsBuff |= v << (32 - m_s.bsLive - n);
        m_s.bsLive += n;
    }
    void putByte(uint8_t c) { put(8, c); }
    void putUint32(uint32_t v)
    {
        // Split into bytes because 32 bits would not fit beside up to 7 pending ones.
        put(8, v >> 24);
        put(8, (v >> 16) & 0xFF);
        put(8, (v >> 8) & 0xFF);
        put(8, v & 0xFF);
    }
    void putBytes(const uint8_t *p, int n)
    {
        for (int i = 0; i < n; ++i)
            putByte(p[i]);
    }
    // Flushes the last partial byte, padded with zero bits. It belongs at the end of the stream
    // only, since bsLive can end below zero and no put may follow.
    void finish()
    {
        while (m_s.bsLive > 0) {
            m_s.zbits[m_s.numZ++] = static_cast<uint8_t>(m_s.bsBuff >> 24);
            m_s.bsBuff <<= 8;
            m_s.bsLive -= 8;
        }
    }

private:
    EncodeState &m_s;
};

// Appends the run as RUNA and RUNB, worth 1 and 2 times a weight that doubles per digit, lowest
// digit first. A run of 5 becomes 4, giving RUNA, then (4 - 2) / 2 = 1, giving RUNB: 1 + 2 * 2 =
// 5. The run must be at least 1.
void emitZeroRun(EncodeState &s, int32_t zPend, int32_t &wr)
{
    // Bijective base-2 digits of the run length.
    --zPend;
    for (;;) {
        uint16_t sym = (zPend & 1) ? kRunB : kRunA;
        s.mtfv[wr++] = sym;
        ++s.mtfFreq[sym];
        if (zPend < 2)
            break;
        zPend = (zPend - 2) / 2;
    }
}

// Turns the sorted rotations into the symbol list mtfv and its frequencies. Byte values are first
// renumbered densely, so the move-to-front list holds only bytes that occur in the block.
void generateMtfValues(EncodeState &s)
{
    s.nInUse = 0;
    for (int i = 0; i < 256; ++i)
        if (s.inUse[i])
            s.unseqToSeq[i] = static_cast<uint8_t>(s.nInUse++);
    // List position p is coded as p + 1, since position 0 is expressed by runs. With 3 bytes in
    // use, positions 1 and 2 become symbols 2 and 3, and 4 ends the block.
    int32_t eob = s.nInUse + 1;
    for (int32_t i = 0; i <= eob; ++i)
        s.mtfFreq[i] = 0;

    uint8_t yy[256];
    for (int32_t i = 0; i < s.nInUse; ++i)
        yy[i] = static_cast<uint8_t>(i);
    int32_t wr = 0, zPend = 0;
    for (int32_t i = 0; i < s.nblock; ++i) {
        // The transform's output is the byte just before each sorted rotation; for rotation 0 that
        // is the block's last byte.
        int32_t j = static_cast<int32_t>(s.ptr[i]) - 1;
        if (j < 0)
            j += s.nblock;
        uint8_t ll = s.unseqToSeq[s.block[j]];
        if (yy[0] == ll) {
            ++zPend;
            continue;
        }
        if (zPend > 0) {
            emitZeroRun(s, zPend, wr);
            zPend = 0;
        }
        // Search and shift are one pass: carried is the byte pushed out of each slot, so the list
        // is already moved down when it equals ll. Slot 0 was ruled out above. With the list 2, 0,
        // 1 and ll = 1, the list becomes 1, 2, 0 and the symbol is 3.
        uint8_t carried = yy[1];
        yy[1] = yy[0];
        int32_t pos = 1;
        while (ll != carried) {
            ++pos;
            uint8_t t = yy[pos];
            yy[pos] = carried;
            carried = t;
        }
        yy[0] = carried;
        s.mtfv[wr++] = static_cast<uint16_t>(pos + 1);
        ++s.mtfFreq[pos + 1];
    }
    // A run reaching the end of the block is still pending and must come before the end symbol.
    if (zPend > 0)
        emitZeroRun(s, zPend, wr);
    s.mtfv[wr++] = static_cast<uint16_t>(eob);
    ++s.mtfFreq[eob];
    s.nMtf = wr;
}

// More tables fit the symbols more closely but cost header bits, so short lists get fewer: 199
// symbols use 2 tables, 200 use 3.
int32_t tableCount(int32_t nMtf)
{
    return nMtf < 200 ? 2 : nMtf < 600 ? 3 : nMtf < 1200 ? 4 : nMtf < 2400 ? 5 : 6;
}

// Cuts the alphabet into nGroups adjoining ranges of roughly equal frequency, filling the tables
// from the last to the first. The target is recomputed from what remains: with 1000 symbols and 4
// tables it starts at 250, and if that range takes 400 the next target is 600 / 3 = 200.
void initialTables(EncodeState &s, int32_t nGroups, int32_t alphaSize)
{
    int32_t remF = s.nMtf, gs = 0;
    for (int32_t nPart = nGroups; nPart > 0; --nPart) {
        int32_t tFreq = remF / nPart;
        int32_t ge = gs - 1, aFreq = 0;
        while (aFreq < tFreq && ge < alphaSize - 1)
            aFreq += s.mtfFreq[++ge];
        // Ranges tend to overshoot their target, so every second inner range gives its last symbol
        // back. The test ge > gs keeps at least one symbol in it.
        if (ge > gs && nPart != nGroups && nPart != 1 && ((nGroups - nPart) % 2 == 1))
            aFreq -= s.mtfFreq[ge--];
        for (int32_t v = 0; v < alphaSize; ++v)
            s.len[nPart - 1][v] = (v >= gs && v <= ge) ? kLesserCost : kGreaterCost;
        gs = ge + 1;
        remF -= aFreq;
    }
}

// Chooses the cheapest table for each group and rebuilds the tables from the
// symbols they were given; returns the selector count.
int32_t refineTables(EncodeState &s, int32_t nGroups, int32_t alphaSize)
{
    int32_t nSelectors = 0;
    for (int32_t iter = 0; iter < kRefineRounds; ++iter) {
        for (int32_t t = 0; t < nGroups; ++t)
            for (int32_t v = 0; v < alphaSize; ++v)
                s.rfreq[t][v] = 0;
        // Packed again in each round, because makeCodeLengths has changed the lengths since the
        // last one.
        if (nGroups == 6)
            for (int32_t v = 0; v < alphaSize; ++v) {
                s.lenPack[v][0] = (static_cast<uint32_t>(s.len[1][v]) << 16) | s.len[0][v];
                s.lenPack[v][1] = (static_cast<uint32_t>(s.len[3][v]) << 16) | s.len[2][v];
                s.lenPack[v][2] = (static_cast<uint32_t>(s.len[5][v]) << 16) | s.len[4][v];
            }
        nSelectors = 0;
        for (int32_t gs = 0; gs < s.nMtf; gs += kGroupSize) {
            int32_t ge = gs + kGroupSize - 1 < s.nMtf ? gs + kGroupSize - 1 : s.nMtf - 1;
            uint16_t cost[kMaxGroups] = {};
            const uint16_t *sym = s.mtfv + gs;
            // A full group of 50 symbols at 17 bits costs at most 850, so the lower half of a pair
            // cannot carry into the upper. A shorter last group takes the plain loop.
            if (nGroups == 6 && ge - gs + 1 == kGroupSize) {
                // Six 16-bit costs summed as three packed pairs.
                uint32_t c01 = 0, c23 = 0, c45 = 0;
                for (int32_t k = 0; k < kGroupSize; ++k) {
                    const uint32_t *p = s.lenPack[sym[k]];
                    c01 += p[0];
                    c23 += p[1];
                    c45 += p[2];
                }
                cost[0] = c01 & 0xFFFF, cost[1] = c01 >> 16;
                cost[2] = c23 & 0xFFFF, cost[3] = c23 >> 16;
                cost[4] = c45 & 0xFFFF, cost[5] = c45 >> 16;
            } else {
                for (int32_t i = 0; i <= ge - gs; ++i)
                    for (int32_t t = 0; t < nGroups; ++t)
                        cost[t] = static_cast<uint16_t>(cost[t] + s.len[t][sym[i]]);
            }
            // The strict comparison gives ties to the lowest-numbered table; another tie rule
            // would change the output bytes.
            int32_t bc = 999999999, bt = -1;
            for (int32_t t = 0; t < nGroups; ++t)
                if (cost[t] < bc) {
                    bc = cost[t];
                    bt = t;
                }
            s.selector[nSelectors++] = static_cast<uint8_t>(bt);
            for (int32_t i = 0; i <= ge - gs; ++i)
                ++s.rfreq[bt][sym[i]];
        }
        // Lengths are rebuilt only after all groups have chosen. The selectors returned thus rest
        // on the lengths before the last rebuild, while the rebuilt lengths are the ones written.
        for (int32_t t = 0; t < nGroups; ++t)
            makeCodeLengths(s.len[t], s.rfreq[t], alphaSize, kRefineMaxLen);
    }
    return nSelectors;
}

// Replaces each selector by its place in a move-to-front list of tables, so repeated choices
// become zeros. With three tables, selectors 2, 2, 0 become 2, 0, 1.
void selectorsToMtf(EncodeState &s, int32_t nGroups, int32_t nSelectors)
{
    uint8_t pos[kMaxGroups];
    for (int32_t i = 0; i < nGroups; ++i)
        pos[i] = static_cast<uint8_t>(i);
    for (int32_t i = 0; i < nSelectors; ++i) {
        uint8_t want = s.selector[i];
        int32_t j = 0;
        uint8_t tmp = pos[0];
        while (want != tmp) {
            ++j;
            uint8_t t2 = tmp;
            tmp = pos[j];
            pos[j] = t2;
        }
        pos[0] = tmp;
        s.selectorMtf[i] = static_cast<uint8_t>(j);
    }
}

// Codes are canonical: they count up within a length, in symbol order, and double when moving to
// the next length, so a decoder can rebuild them from the lengths alone. Lengths 2, 1, 2 give the
// codes 10, 0, 11 in binary.
void assignCodes(EncodeState &s, int32_t nGroups, int32_t alphaSize)
{
    for (int32_t t = 0; t < nGroups; ++t) {
        int32_t minLen = 32, maxLen = 0;
        for (int32_t i = 0; i < alphaSize; ++i) {
            maxLen = s.len[t][i] > maxLen ? s.len[t][i] : maxLen;
            minLen = s.len[t][i] < minLen ? s.len[t][i] : minLen;
        }
        int32_t vec = 0;
        for (int32_t n = minLen; n <= maxLen; ++n) {
            for (int32_t i = 0; i < alphaSize; ++i)
                if (s.len[t][i] == n)
                    s.code[t][i] = vec++;
            vec <<= 1;
        }
    }
}

void writeTables(EncodeState &s, BitWriter &bw, int32_t nGroups, int32_t nSelectors, int32_t alphaSize)
{
    // The bytes in use are sent as a two-level map: one bit per range of 16 values, then 16 bits
    // for each range that is used. A block holding only byte 65 sets range 4 and bit 1 within it,
    // for 32 bits in total.
    bool inUse16[16];
    for (int i = 0; i < 16; ++i) {
        inUse16[i] = false;
        for (int j = 0; j < 16; ++j)
            inUse16[i] = inUse16[i] || s.inUse[i * 16 + j];
    }
    for (int i = 0; i < 16; ++i)
        bw.put(1, inUse16[i] ? 1 : 0);
    for (int i = 0; i < 16; ++i)
        if (inUse16[i])
            for (int j = 0; j < 16; ++j)
                bw.put(1, s.inUse[i * 16 + j] ? 1 : 0);

    bw.put(3, static_cast<uint32_t>(nGroups));
    bw.put(15, static_cast<uint32_t>(nSelectors));
    // Selector positions are unary: as many one bits as the position, then a zero.
    for (int32_t i = 0; i < nSelectors; ++i) {
        for (int32_t j = 0; j < s.selectorMtf[i]; ++j)
            bw.put(1, 1);
        bw.put(1, 0);
    }

    for (int32_t t = 0; t < nGroups; ++t) {
        // Only the first length is sent whole; the rest are steps from the one before, 10 for up,
        // 11 for down and 0 to accept. Lengths 5, 7, 6 are sent as 5, then 0, then 10 10 0, then
        // 11 0.
        int32_t curr = s.len[t][0];
        bw.put(5, static_cast<uint32_t>(curr));
        for (int32_t i = 0; i < alphaSize; ++i) {
            for (; curr < s.len[t][i]; ++curr)
                bw.put(2, 2);
            for (; curr > s.len[t][i]; --curr)
                bw.put(2, 3);
            bw.put(1, 0);
        }
    }
}

void writeSymbols(EncodeState &s, BitWriter &bw)
{
    int32_t sel = 0;
    // The group bounds must match those in refineTables, since sel advances by one selector per
    // group.
    for (int32_t gs = 0; gs < s.nMtf; gs += kGroupSize, ++sel) {
        int32_t ge = gs + kGroupSize - 1 < s.nMtf ? gs + kGroupSize - 1 : s.nMtf - 1;
        const uint8_t *len = s.len[s.selector[sel]];
        const int32_t *code = s.code[s.selector[sel]];
        for (int32_t i = gs; i <= ge; ++i)
            bw.put(len[s.mtfv[i]], static_cast<uint32_t>(code[s.mtfv[i]]));
    }
}

void codeSymbols(EncodeState &s, BitWriter &bw)
{
    // The in-use bytes give nInUse - 1 position symbols; two run symbols and the end symbol bring
    // the total to nInUse + 2.
    int32_t alphaSize = s.nInUse + 2;
    for (int32_t t = 0; t < kMaxGroups; ++t)
        for (int32_t v = 0; v < alphaSize; ++v)
            s.len[t][v] = kGreaterCost;
    int32_t nGroups = tableCount(s.nMtf);
    initialTables(s, nGroups, alphaSize);
    int32_t nSelectors = refineTables(s, nGroups, alphaSize);
    selectorsToMtf(s, nGroups, nSelectors);
    assignCodes(s, nGroups, alphaSize);
    writeTables(s, bw, nGroups, nSelectors, alphaSize);
    writeSymbols(s, bw);
}

const uint8_t kBlockMagic[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
const uint8_t kEndMagic[6] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};

} // namespace

// Adds one block to the stream, with the stream header before the first and the trailer after the
// last. An empty last block writes no block data, so empty input yields just header and trailer.
void compressBlock(EncodeState &s, bool lastBlock)
{
    if (s.nblock > 0) {
        s.blockCrc = ~s.blockCrc;
        // The stream checksum is rotated left by one bit before each block's is mixed in, which
        // makes it depend on block order.
        s.combinedCrc = ((s.combinedCrc << 1) | (s.combinedCrc >> 31)) ^ s.blockCrc;
        if (s.blockNo > 1)
            s.numZ = 0;
        sortBlock(s);
    }
    // Output is placed in arr2 just past the block's bytes, space the sort also works in, so no
    // bits may be written before sortBlock has finished.
    s.zbits = reinterpret_cast<uint8_t *>(s.arr2) + s.nblock;
    BitWriter bw(s);
    // The bit buffer is cleared for the first block only; later blocks start in the middle of a
    // byte where the previous one stopped.
    if (s.blockNo == 1) {
        s.bsBuff = 0;
        s.bsLive = 0;
        const uint8_t header[4] = {'B', 'Z', 'h', static_cast<uint8_t>('0' + s.blockSize100k)};
        bw.putBytes(header, 4);
    }
    if (s.nblock > 0) {
        bw.putBytes(kBlockMagic, 6);
        bw.putUint32(s.blockCrc);
        bw.put(1, 0); // never randomised
        bw.put(24, static_cast<uint32_t>(s.origPtr));
        generateMtfValues(s);
        codeSymbols(s, bw);
    }
    if (lastBlock) {
        bw.putBytes(kEndMagic, 6);
        bw.putUint32(s.combinedCrc);
        bw.finish();
    }
}

} // namespace bz2
