#include "compress/InflateState.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "os/checksum/Adler32.h"
#include "os/checksum/ZipCRC.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"
#include "os/io/DataSource.h"
#include "os/io/IoParams.h"
#include "os/io/Output.h"
#include "os/io/ProgressBridge.h"

namespace {

struct CodeRow {
    uint16_t code;
    uint16_t extraBits;
    uint32_t base;
    uint32_t upper;
};

constexpr CodeRow kDeflateLengths[29] = {
    {257, 0, 3, 3},     {258, 0, 4, 4},     {259, 0, 5, 5},     {260, 0, 6, 6},     {261, 0, 7, 7},
    {262, 0, 8, 8},     {263, 0, 9, 9},     {264, 0, 10, 10},   {265, 1, 11, 12},   {266, 1, 13, 14},
    {267, 1, 15, 16},   {268, 1, 17, 18},   {269, 2, 19, 22},   {270, 2, 23, 26},   {271, 2, 27, 30},
    {272, 2, 31, 34},   {273, 3, 35, 42},   {274, 3, 43, 50},   {275, 3, 51, 58},   {276, 3, 59, 66},
    {277, 4, 67, 82},   {278, 4, 83, 98},   {279, 4, 99, 114},  {280, 4, 115, 130}, {281, 5, 131, 162},
    {282, 5, 163, 194}, {283, 5, 195, 226}, {284, 5, 227, 257}, {285, 0, 258, 258},
};

// Deflate64 differs only in symbol 285: 16 extra bits over a base of 3.
constexpr std::array<CodeRow, 29> deflate64Lengths()
{
    std::array<CodeRow, 29> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = kDeflateLengths[i];
    rows[28] = {285, 16, 3, 65538};
    return rows;
}
constexpr std::array<CodeRow, 29> kDeflate64Lengths = deflate64Lengths();

// The deflate distances, and for Deflate64 two more rows.
constexpr CodeRow kDistances[32] = {
    {0, 0, 1, 1},           {1, 0, 2, 2},           {2, 0, 3, 3},           {3, 0, 4, 4},
    {4, 1, 5, 6},           {5, 1, 7, 8},           {6, 2, 9, 12},          {7, 2, 13, 16},
    {8, 3, 17, 24},         {9, 3, 25, 32},         {10, 4, 33, 48},        {11, 4, 49, 64},
    {12, 5, 65, 96},        {13, 5, 97, 128},       {14, 6, 129, 192},      {15, 6, 193, 256},
    {16, 7, 257, 384},      {17, 7, 385, 512},      {18, 8, 513, 768},      {19, 8, 769, 1024},
    {20, 9, 1025, 1536},    {21, 9, 1537, 2048},    {22, 10, 2049, 3072},   {23, 10, 3073, 4096},
    {24, 11, 4097, 6144},   {25, 11, 6145, 8192},   {26, 12, 8193, 12288},  {27, 12, 12289, 16384},
    {28, 13, 16385, 24576}, {29, 13, 24577, 32768}, {30, 14, 32769, 49152}, {31, 14, 49153, 65536},
};

const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Decode errors beyond the classic eight.
constexpr int32_t kErrDistanceTooFar = 9;
constexpr int32_t kErrBlockType = 10;
constexpr int32_t kErrCodeLengths = 11;
constexpr int32_t kErrNoMemory = 12;
constexpr int32_t kErrOutputLimit = 13;

// decodeStep results besides an error number.
constexpr int32_t kProgress = 0;
constexpr int32_t kNeedInput = -1;

// What one turn of the fast loop writes at most: a pair of literals and the
// longest deflate match, which in the caller's buffer may be copied in
// 8-byte steps that end up to 7 bytes past it. There a turn started before
// the window's end may run on past it by that much.
constexpr int32_t kMostPerTurn = 2 + 258 + 7;

// flushWindow results.
constexpr int32_t kFlushOk = 0;
constexpr int32_t kFlushWriteFailed = -1;

using Huff = HuffDecodeTable;

// Root sizes: the literal root holds pairs of short literals and, with the
// distance root, stays well inside the first-level cache.
constexpr int32_t kLitRootBits = 10;
constexpr int32_t kDistRootBits = 8;
constexpr int32_t kCodeLenRootBits = 7;

// What each literal/length and distance symbol decodes to. Deflate64 differs
// in symbol 285 and in the last two distances, which deflate lacks.
struct Meanings {
    uint32_t lit[288];
    uint32_t dist[32];
};

constexpr Meanings makeMeanings(bool deflate64)
{
    Meanings m{};
    for (uint32_t s = 0; s < 256; ++s)
        m.lit[s] = Huff::meaning(Huff::kLiteral, s);
    m.lit[256] = Huff::meaning(Huff::kEndOfBlock, 0);
    for (size_t i = 0; i < 29; ++i) {
        const CodeRow &row = deflate64 ? kDeflate64Lengths[i] : kDeflateLengths[i];
        m.lit[257 + i] = Huff::meaning(Huff::kMatch, row.base, row.extraBits);
    }
    m.lit[286] = m.lit[287] = Huff::meaning(Huff::kIgnored, 0);
    for (size_t i = 0; i < 32; ++i)
        m.dist[i] = i < (deflate64 ? 32u : 30u) ? Huff::meaning(Huff::kMatch, kDistances[i].base, kDistances[i].extraBits)
                                                : Huff::meaning(Huff::kInvalid, 0);
    return m;
}
constexpr Meanings kMeanings[2] = {makeMeanings(false), makeMeanings(true)};

constexpr std::array<uint32_t, 19> codeLengthMeanings()
{
    std::array<uint32_t, 19> m{};
    for (uint32_t s = 0; s < 19; ++s)
        m[s] = Huff::meaning(Huff::kSymbol, s);
    return m;
}
constexpr std::array<uint32_t, 19> kCodeLengthMeanings = codeLengthMeanings();

// The fixed code's tables, built on first use for each mode.
struct FixedTables {
    HuffDecodeTable lit;
    HuffDecodeTable dist;
};
std::atomic<FixedTables *> g_fixed[2] = {nullptr, nullptr};
std::mutex g_fixedLock;

const FixedTables *fixedTables(bool deflate64)
{
    std::atomic<FixedTables *> &slot = g_fixed[deflate64 ? 1 : 0];
    if (FixedTables *t = slot.load(std::memory_order_acquire))
        return t;
    std::lock_guard<std::mutex> guard(g_fixedLock);
    if (FixedTables *t = slot.load(std::memory_order_relaxed))
        return t;
    FixedTables *t = new (std::nothrow) FixedTables;
    if (!t)
        return nullptr;
    uint8_t lit[288], dist[32];
    std::memset(lit, 8, 144);
    std::memset(lit + 144, 9, 112);
    std::memset(lit + 256, 7, 24);
    std::memset(lit + 280, 8, 8);
    std::memset(dist, 5, 32);
    const Meanings &m = kMeanings[deflate64 ? 1 : 0];
    if (!t->lit.build(lit, 288, m.lit, kLitRootBits) || !t->dist.build(dist, 32, m.dist, kDistRootBits)) {
        delete t;
        return nullptr;
    }
    t->lit.pairLiterals();
    slot.store(t, std::memory_order_release);
    return t;
}

inline uint32_t lowBits(uint64_t v, uint32_t n) { return static_cast<uint32_t>(v & ((uint64_t{1} << n) - 1)); }

} // namespace

struct InflateState::Call {
    const uint8_t *start;
    const uint8_t *in;
    const uint8_t *end;
    _zdOutput *out;
    ProgressMonitor *monitor;
    LogBase &log;
};

InflateState::InflateState() = default;

InflateState::~InflateState() { delete[] m_ring; }

void InflateState::setOutputBuffer(DataBuffer *db)
{
    m_outBuffer = db;
    m_windowOffset = db->getSize();
}

void InflateState::freeFixedTables()
{
    std::lock_guard<std::mutex> guard(g_fixedLock);
    for (auto &slot : g_fixed)
        delete slot.exchange(nullptr);
}

void InflateState::logDecodeError(int32_t number, LogBase &log)
{
    static const char *const kWhy[] = {
        "invalid distance too far back", "invalid block type", "invalid code lengths set",
        "decoding tables could not be allocated", "decompressed output exceeds the limit set for it",
    };
    if (number >= kErrDistanceTooFar && number <= kErrOutputLimit)
        log.logError(kWhy[number - kErrDistanceTooFar]);
    log.logDataLong("decodeErrNum", number);
    log.logError("inflate decode error.");
}

int32_t InflateState::flushWindow(Call &c)
{
    int32_t n = m_writePos - m_flushedPos;
    if (n <= 0)
        return kFlushOk;
    if (m_outputLimited && m_totalOut + static_cast<uint64_t>(n) > m_maxOutput)
        return kErrOutputLimit;
    const uint8_t *p = m_window + m_flushedPos;
    if (m_outBuffer ? !commitToBuffer(c) : !c.out->writeBytesWithMonitor(p, static_cast<uint32_t>(n), c.monitor, c.log))
        return kFlushWriteFailed;
    if (m_outputCrc)
        m_outputCrc->updateCrc(p, static_cast<uint32_t>(n));
    if (m_outputAdler)
        *m_outputAdler = Adler32::update(*m_outputAdler, p, static_cast<uint32_t>(n));
    m_totalOut += static_cast<uint64_t>(n);
    m_flushedPos = m_writePos;
    return kFlushOk;
}

// The window's bytes are in the caller's buffer already: they join its
// content, and the monitor is asked as a sink asks it after a write.
bool InflateState::commitToBuffer(Call &c)
{
    m_outBuffer->setSize(m_windowOffset + static_cast<uint32_t>(m_writePos));
    if (c.monitor && progressAbortCheck(c.monitor, c.log)) {
        c.log.logError("Output aborted by application callback.");
        return false;
    }
    return true;
}

// Where the window lies: the ring, or the caller's buffer from m_windowOffset,
// with room up to its capacity. A match the fast loop starts before the
// window's end may run on past it.
void InflateState::placeWindow()
{
    if (!m_outBuffer) {
        m_window = m_ring;
        m_roomEnd = m_windowSize;
        return;
    }
    const uint32_t room = m_outBuffer->getCapacity() - m_windowOffset;
    const uint32_t enough = static_cast<uint32_t>(m_windowSize + kMostPerTurn);
    m_window = m_outBuffer->getData() + m_windowOffset;
    m_roomEnd = static_cast<int32_t>(room < enough ? room : enough);
}

// The caller's buffer is full: it grows geometrically, not far past what an
// output limit lets through. The window's unflushed bytes count in its size
// while it grows, so that a reallocation keeps them.
int32_t InflateState::growOutputBuffer(Call &c, int32_t writeError)
{
    const uint64_t capacity = m_outBuffer->getCapacity();
    const uint64_t oneWindow = uint64_t{m_windowOffset} + static_cast<uint64_t>(m_windowSize + kMostPerTurn);
    uint64_t want = capacity * 2;
    if (m_outputLimited && want > oneWindow + (m_maxOutput - m_totalOut))
        want = oneWindow + (m_maxOutput - m_totalOut);
    want = want > oneWindow ? want : oneWindow;
    want = want < 0xFFFFFFFFull ? want : 0xFFFFFFFFull;
    m_outBuffer->setSize(m_windowOffset + static_cast<uint32_t>(m_writePos));
    const bool grown = want > capacity && m_outBuffer->ensureBuffer(static_cast<uint32_t>(want));
    m_outBuffer->setSize(m_windowOffset + static_cast<uint32_t>(m_flushedPos));
    if (!grown) {
        c.log.logError("Failed to allocate memory for output data buffer.");
        return writeError;
    }
    placeWindow();
    return 0;
}

// The last write position at which a turn of the fast loop may start: its
// writes stay in the room, and it starts before the window's end.
int32_t InflateState::fastLoopLimit() const
{
    const int32_t byRoom = m_roomEnd - kMostPerTurn;
    return byRoom < m_windowSize - 1 ? byRoom : m_windowSize - 1;
}

// Returns 0, the output-limit error, or writeError when the sink failed.
int32_t InflateState::storeByte(Call &c, uint8_t b, int32_t writeError)
{
    if (int32_t rc = makeRoom(c, writeError))
        return rc;
    m_window[m_writePos++] = b;
    return wrapFullWindow(c, writeError);
}

// A full window goes to the output and decoding goes on in the next one:
// the ring from its start, or the caller's buffer after the flushed bytes,
// where what a match wrote past the window's end already stands.
int32_t InflateState::wrapFullWindow(Call &c, int32_t writeError)
{
    if (m_writePos < m_windowSize)
        return 0;
    const int32_t runOn = m_writePos - m_windowSize;
    m_writePos = m_windowSize;
    int32_t rc = flushWindow(c);
    if (rc != kFlushOk)
        return rc == kFlushWriteFailed ? writeError : rc;
    if (m_outBuffer)
        m_windowOffset += static_cast<uint32_t>(m_windowSize);
    m_history = m_windowSize;
    m_writePos = runOn;
    m_flushedPos = 0;
    placeWindow();
    return 0;
}

// The byte dist back from the write position; in the caller's buffer the
// history lies right before it.
uint8_t InflateState::historyByte(uint32_t dist) const
{
    if (m_outBuffer)
        return m_window[static_cast<ptrdiff_t>(m_writePos) - static_cast<ptrdiff_t>(dist)];
    return m_ring[(static_cast<uint32_t>(m_writePos) - dist) & static_cast<uint32_t>(m_windowSize - 1)];
}

int32_t InflateState::copyMatch(Call &c, uint32_t dist, uint32_t len)
{
    if (dist > static_cast<uint32_t>(m_writePos + m_history))
        return kErrDistanceTooFar;
    for (uint32_t i = 0; i < len; ++i)
        if (int32_t rc = storeByte(c, historyByte(dist), 6))
            return rc;
    return 0;
}

int32_t InflateState::buildDynamicTables()
{
    const uint8_t *lit = m_codeLengths;
    const uint8_t *dist = m_codeLengths + m_litCount;
    // Refused as zlib does: a code set that is over-subscribed or has holes
    // would let some bit patterns decode to nothing, and a block without an
    // end-of-block code could never end.
    if (lit[256] == 0 || !huffLengthsUsable(lit, m_litCount) || !huffLengthsUsable(dist, m_distCount))
        return kErrCodeLengths;
    const Meanings &m = kMeanings[m_windowSize == 65536 ? 1 : 0];
    if (!m_litTable.build(lit, m_litCount, m.lit, kLitRootBits) ||
        !m_distTable.build(dist, m_distCount, m.dist, kDistRootBits))
        return kErrNoMemory;
    m_litTable.pairLiterals();
    m_lit = &m_litTable;
    m_dist = &m_distTable;
    m_state = kLiteralLength;
    return kProgress;
}

int32_t InflateState::decodeStep(Call &c)
{
    uint32_t b = m_bitBuffer;
    switch (m_state) {
    case kZlibHeader: {
        if (m_bitCount < 16)
            return kNeedInput;
        m_zlib = true;
        uint32_t cmf = b & 0xFF, flg = (b >> 8) & 0xFF;
        consumeBits(16);
        if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) || (cmf * 256 + flg) % 31 != 0)
            return 1;
        m_state = kBlockHeader;
        return kProgress;
    }
    case kBlockHeader: {
        if (m_bitCount < 3)
            return kNeedInput;
        m_finalBlock = b & 1;
        uint32_t type = (b >> 1) & 3;
        consumeBits(3);
        if (type == 0) {
            consumeBits(m_bitCount & 7);
            m_state = kStoredLength;
        } else if (type == 1) {
            const FixedTables *fixed = fixedTables(m_windowSize == 65536);
            if (!fixed)
                return kErrNoMemory;
            m_lit = &fixed->lit;
            m_dist = &fixed->dist;
            m_state = kLiteralLength;
        } else if (type == 2) {
            m_state = kDynamicHeader;
        } else {
            return kErrBlockType;
        }
        return kProgress;
    }
    case kDynamicHeader:
        if (m_bitCount < 14)
            return kNeedInput;
        m_litCount = static_cast<int32_t>(b & 31) + 257;
        m_distCount = static_cast<int32_t>((b >> 5) & 31) + 1;
        m_codeLenCount = static_cast<int32_t>((b >> 10) & 15) + 4;
        consumeBits(14);
        std::memset(m_codeLenLengths, 0, sizeof m_codeLenLengths);
        m_lengthIndex = 0;
        m_state = kCodeLengthLengths;
        return kProgress;
    case kCodeLengthLengths:
        while (m_lengthIndex < m_codeLenCount && m_bitCount >= 3) {
            m_codeLenLengths[kCodeLengthOrder[m_lengthIndex++]] = static_cast<uint8_t>(m_bitBuffer & 7);
            consumeBits(3);
        }
        // The refill holds only 24 bits: more input may wait behind them.
        if (m_lengthIndex < m_codeLenCount)
            return c.in < c.end ? kProgress : kNeedInput;
        if (!huffLengthsUsable(m_codeLenLengths, 19))
            return kErrCodeLengths;
        if (!m_codeLenTable.build(m_codeLenLengths, 19, kCodeLengthMeanings.data(), kCodeLenRootBits))
            return kErrNoMemory;
        m_lengthIndex = 0;
        m_state = kCodeLengths;
        return kProgress;
    case kCodeLengths:
        return decodeCodeLengths(c);
    case kRepeat: {
        if (m_bitCount < m_repeatExtraBits)
            return kNeedInput;
        int32_t count = m_repeatBase + static_cast<int32_t>(lowBits(b, static_cast<uint32_t>(m_repeatExtraBits)));
        consumeBits(m_repeatExtraBits);
        for (int32_t total = m_litCount + m_distCount; count > 0 && m_lengthIndex < total; --count)
            m_codeLengths[m_lengthIndex++] = static_cast<uint8_t>(m_repeatValue);
        m_state = kCodeLengths;
        return kProgress;
    }
    case kLiteralLength:
        return decodeLiteralLength(c);
    case kLengthExtra:
        if (m_bitCount < static_cast<int32_t>(m_codeExtraBits))
            return kNeedInput;
        m_matchLength = static_cast<int32_t>(m_codeBase + lowBits(b, m_codeExtraBits));
        consumeBits(static_cast<int32_t>(m_codeExtraBits));
        m_state = kDistanceSymbol;
        return kProgress;
    case kDistanceSymbol: {
        const uint32_t e = m_dist->lookup(m_bitBuffer);
        if (Huff::codeLength(e) > static_cast<uint32_t>(m_bitCount))
            return kNeedInput;
        if (Huff::kind(e) != Huff::kMatch)
            return 5;
        consumeBits(static_cast<int32_t>(Huff::codeLength(e)));
        m_codeBase = Huff::value(e);
        m_codeExtraBits = Huff::aux(e);
        m_state = kDistanceExtra;
        return kProgress;
    }
    case kDistanceExtra: {
        if (m_bitCount < static_cast<int32_t>(m_codeExtraBits))
            return kNeedInput;
        uint32_t dist = m_codeBase + lowBits(b, m_codeExtraBits);
        consumeBits(static_cast<int32_t>(m_codeExtraBits));
        m_state = kLiteralLength;
        return copyMatch(c, dist, static_cast<uint32_t>(m_matchLength));
    }
    case kStoredLength:
        if (m_bitCount < 16)
            return kNeedInput;
        m_storedRemaining = static_cast<int32_t>(b & 0xFFFF);
        consumeBits(16);
        m_state = kStoredCheck;
        return kProgress;
    case kStoredCheck:
        if (m_bitCount < 16)
            return kNeedInput;
        if (((b & 0xFFFF) ^ 0xFFFF) != static_cast<uint32_t>(m_storedRemaining))
            return 7;
        consumeBits(16);
        m_state = m_storedRemaining ? kStoredBytes : kBlockHeader;
        return kProgress;
    case kStoredBytes:
        return copyStored(c);
    case kZlibTrailer:
        consumeBits(m_bitCount & 7);
        while (m_bitCount < 32 && c.in < c.end) {
            m_bitBuffer |= static_cast<uint32_t>(*c.in++) << m_bitCount;
            m_bitCount += 8;
        }
        if (m_bitCount < 32)
            return kNeedInput;
        m_receivedAdler = __builtin_bswap32(m_bitBuffer);
        m_bitBuffer = 0;
        m_bitCount = 0;
        m_done = true;
        return kNeedInput;
    }
    return kErrBlockType;
}

// Code lengths one after another, refilling between them, until the bits
// run out, a repeat code starts or the last length is read.
int32_t InflateState::decodeCodeLengths(Call &c)
{
    const int32_t total = m_litCount + m_distCount;
    while (m_lengthIndex < total) {
        while (m_bitCount < 24 && c.in < c.end) {
            m_bitBuffer |= static_cast<uint32_t>(*c.in++) << m_bitCount;
            m_bitCount += 8;
        }
        const uint32_t e = m_codeLenTable.lookup(m_bitBuffer);
        if (Huff::length(e) > static_cast<uint32_t>(m_bitCount))
            return kNeedInput;
        if (Huff::kind(e) != Huff::kSymbol)
            return 2;
        consumeBits(static_cast<int32_t>(Huff::length(e)));
        const int32_t sym = static_cast<int32_t>(Huff::value(e));
        if (sym < 16) {
            m_codeLengths[m_lengthIndex++] = static_cast<uint8_t>(sym);
            continue;
        }
        m_repeatExtraBits = sym == 16 ? 2 : sym == 17 ? 3 : 7;
        m_repeatBase = sym == 18 ? 11 : 3;
        m_repeatValue = sym == 16 && m_lengthIndex > 0 ? m_codeLengths[m_lengthIndex - 1] : 0;
        m_state = kRepeat;
        return kProgress;
    }
    return buildDynamicTables();
}

// One literal/length code from the bit buffer; a pair of literals whose
// second code is not wholly there yet gives its first alone.
int32_t InflateState::decodeLiteralLength(Call &c)
{
    const uint32_t e = m_lit->lookup(m_bitBuffer);
    const uint32_t have = static_cast<uint32_t>(m_bitCount);
    if (Huff::kind(e) == Huff::kLiteralPair && Huff::length(e) > have && Huff::aux(e) <= have) {
        consumeBits(static_cast<int32_t>(Huff::aux(e)));
        return storeByte(c, static_cast<uint8_t>(Huff::value(e)), 4);
    }
    if (Huff::codeLength(e) > have)
        return kNeedInput;
    consumeBits(static_cast<int32_t>(Huff::codeLength(e)));
    switch (Huff::kind(e)) {
    case Huff::kLiteralPair:
        if (int32_t rc = storeByte(c, static_cast<uint8_t>(Huff::value(e)), 4))
            return rc;
        return storeByte(c, static_cast<uint8_t>(Huff::value(e) >> 8), 4);
    case Huff::kLiteral:
        return storeByte(c, static_cast<uint8_t>(Huff::value(e)), 4);
    case Huff::kEndOfBlock:
        releaseBlockTables();
        m_state = kBlockHeader;
        return kProgress;
    case Huff::kMatch:
        m_codeBase = Huff::value(e);
        m_codeExtraBits = Huff::aux(e);
        m_state = kLengthExtra;
        return kProgress;
    case Huff::kIgnored:
        return kProgress;
    default:
        return 3;
    }
}

// Stored bytes: the whole bytes still in the bit buffer first, then straight
// from the input into the window.
int32_t InflateState::copyStored(Call &c)
{
    while (m_bitCount >= 8 && m_storedRemaining > 0) {
        if (int32_t rc = storeByte(c, static_cast<uint8_t>(m_bitBuffer), 8))
            return rc;
        consumeBits(8);
        --m_storedRemaining;
    }
    while (m_storedRemaining > 0 && c.in < c.end) {
        if (int32_t rc = makeRoom(c, 8))
            return rc;
        int32_t n = m_storedRemaining;
        const int32_t room = (m_roomEnd < m_windowSize ? m_roomEnd : m_windowSize) - m_writePos;
        n = n < room ? n : room;
        n = n < c.end - c.in ? n : static_cast<int32_t>(c.end - c.in);
        std::memcpy(m_window + m_writePos, c.in, static_cast<size_t>(n));
        c.in += n;
        m_storedRemaining -= n;
        m_writePos += n;
        if (int32_t rc = wrapFullWindow(c, 8))
            return rc;
    }
    if (m_storedRemaining > 0)
        return kNeedInput;
    m_state = kBlockHeader;
    return kProgress;
}

namespace {

// Copies a match whose source lies wholly behind dst in the window, without
// writing a byte past the match's end (the window beyond it may still hold
// history). Matches are at least 3 bytes long.
inline void copyWithinWindow(uint8_t *dst, uint32_t d, uint32_t len)
{
    using zandrel::crypto::load64le;
    using zandrel::crypto::store64le;
    const uint8_t *src = dst - d;
    if (len < 8) {
        // Short matches copy byte by byte: their source was mostly written
        // a byte at a time just before, and a wider load over several such
        // stores waits for them to reach the cache.
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        for (uint32_t i = 3; i < len; ++i)
            dst[i] = src[i];
    } else if (d >= 8) {
        // Forward 8-byte steps read only bytes already written, and the
        // last step ends exactly at the match's end.
        uint32_t i = 0;
        for (; i + 8 <= len; i += 8)
            store64le(dst + i, load64le(src + i));
        if (i < len)
            store64le(dst + len - 8, load64le(src + len - 8));
    } else if (d == 1) {
        std::memset(dst, *src, len);
    } else {
        for (uint32_t i = 0; i < len; ++i)
            dst[i] = src[i];
    }
}

// The same in the caller's buffer, where the bytes after the match are not
// history yet: 8-byte steps may run up to 7 bytes past its end, so that the
// short matches of binary data take one step whatever their length.
inline void copyInBuffer(uint8_t *dst, uint32_t d, uint32_t len)
{
    using zandrel::crypto::load64le;
    using zandrel::crypto::store64le;
    if (d < 8) {
        copyWithinWindow(dst, d, len);
        return;
    }
    const uint8_t *src = dst - d;
    store64le(dst, load64le(src));
    for (uint32_t i = 8; i < len; i += 8)
        store64le(dst + i, load64le(src + i));
}

} // namespace

// The main road: literals and matches with a 64-bit bit buffer filled eight
// bytes at a time, while at least 16 input bytes remain and the window has
// room for a whole turn. Returns 0 or a decode error. With BMI2 its shifts
// and masks need no count register, which keeps the bit buffer's chain short.
// kInRing: the window is the ring, else the caller's buffer.
template <bool kInRing> __attribute__((always_inline)) inline int32_t InflateState::decodeFastBody(Call &c)
{
    using zandrel::crypto::load64le;
    const uint8_t *in = c.in;
    const uint8_t *const inLimit = c.end - 16;
    uint64_t buf = m_bitBuffer;
    // Only its low six bits count, so that whole entries can be subtracted.
    uint32_t bits = static_cast<uint32_t>(m_bitCount);
    // Kept in locals: every window store could alias the members.
    uint8_t *const win = m_window;
    uint8_t *out = win + m_writePos;
    uint8_t *const outLimit = win + fastLoopLimit();
    // The oldest byte a match may reach, as a number: in the ring it may lie
    // before the array.
    const uintptr_t oldest = reinterpret_cast<uintptr_t>(win) - static_cast<uint32_t>(m_history);
    const uint32_t ringMask = static_cast<uint32_t>(m_windowSize - 1);
    // Every table here is built with the same root sizes.
    const uint32_t *const lit = m_lit->entries();
    constexpr uint32_t litMask = (1u << kLitRootBits) - 1;
    const uint32_t *const dist = m_dist->entries();
    constexpr uint32_t distMask = (1u << kDistRootBits) - 1;
    int32_t err = 0;

    auto refill = [&] {
        buf |= load64le(in) << (bits & 63);
        in += (~bits & 63) >> 3;
        bits |= 56;
    };
    auto consume = [&](uint32_t e) {
        buf >>= e & 63;
        bits -= e;
    };
    // One or two literals from a root entry.
    auto putLiterals = [&](uint32_t e) {
        *out++ = static_cast<uint8_t>(e >> 16);
        if (Huff::isPair(e))
            *out++ = static_cast<uint8_t>(e >> 24);
    };

    // Each turn starts with at least 10 bits, a root index: its first look-up
    // need not wait for the refill. The caller has checked the limits for
    // the first turn, and the first refill leaves the next refills' reads in
    // the input.
    refill();
    do {
        uint32_t e = lit[buf & litMask];
        refill();
        if (Huff::isLiteral(e)) {
            // A root entry takes at most 10 bits: two of them leave room
            // for a length code and its extra bits (31 at most) without
            // refilling.
            consume(e);
            putLiterals(e);
            e = lit[buf & litMask];
            if (Huff::isLiteral(e)) {
                consume(e);
                putLiterals(e);
                continue;
            }
        }
        if (Huff::isSubTable(e))
            e = lit[Huff::subIndex(e, buf >> kLitRootBits)];
        if (!Huff::isMatch(e)) {
            consume(e);
            if (Huff::isLiteral(e)) {
                *out++ = static_cast<uint8_t>(e >> 16);
                continue;
            }
            if (Huff::kind(e) == Huff::kEndOfBlock) {
                releaseBlockTables();
                m_state = kBlockHeader;
                break;
            }
            if (Huff::kind(e) == Huff::kIgnored)
                continue;
            err = 3;
            break;
        }
        const uint32_t len = Huff::matchValue(e, buf);
        consume(e);
        // A distance code and its extra bits take at most 29, and leave 10.
        if ((bits & 63) < 39)
            refill();
        e = dist[buf & distMask];
        if (Huff::isSubTable(e))
            e = dist[Huff::subIndex(e, buf >> kDistRootBits)];
        if (!Huff::isMatch(e)) {
            err = 5;
            break;
        }
        const uint32_t d = Huff::matchValue(e, buf);
        consume(e);
        const uintptr_t from = reinterpret_cast<uintptr_t>(out) - d;
        if (from < oldest) {
            err = kErrDistanceTooFar;
            break;
        }
        if (len > 258) {
            // A Deflate64 match longer than the room kept for a turn; it
            // may move the window, so the loop ends after it.
            m_writePos = static_cast<int32_t>(out - win);
            err = copyMatch(c, d, len);
            out = nullptr;
            break;
        }
        if (!kInRing) {
            // In the caller's buffer the history lies right before the window.
            copyInBuffer(out, d, len);
        } else if (from >= reinterpret_cast<uintptr_t>(win)) {
            copyWithinWindow(out, d, len);
        } else {
            const uint32_t start = static_cast<uint32_t>(out - win) - d;
            for (uint32_t i = 0; i < len; ++i)
                out[i] = win[(start + i) & ringMask];
        }
        out += len;
    } while (in <= inLimit && out <= outLimit);
    // Whole bytes loaded from this call's input go back to it.
    bits &= 63;
    uint32_t giveBack = bits >> 3;
    if (giveBack > static_cast<uint32_t>(in - c.start))
        giveBack = static_cast<uint32_t>(in - c.start);
    in -= giveBack;
    bits -= giveBack * 8;
    m_bitBuffer = static_cast<uint32_t>(buf & ((uint64_t{1} << bits) - 1));
    m_bitCount = static_cast<int32_t>(bits);
    if (out)
        m_writePos = static_cast<int32_t>(out - win);
    c.in = in;
    // A match may have ended at or past the window's end.
    return err ? err : wrapFullWindow(c, 6);
}

int32_t InflateState::decodeFast(Call &c)
{
#if defined(__x86_64__)
    if (zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2))
        return decodeFastBmi2(c);
#endif
    return m_outBuffer ? decodeFastBody<false>(c) : decodeFastBody<true>(c);
}

#if defined(__x86_64__)
__attribute__((target("bmi2"))) int32_t InflateState::decodeFastBmi2(Call &c)
{
    return m_outBuffer ? decodeFastBody<false>(c) : decodeFastBody<true>(c);
}
#endif

bool InflateState::inflateBlock(const uint8_t *data, int32_t length, int32_t *leftover, _zdOutput *out,
                                ProgressMonitor *monitor, LogBase &log)
{
    *leftover = 0;
    if (!m_outBuffer && !m_ring) {
        m_ring = new (std::nothrow) uint8_t[static_cast<size_t>(m_windowSize)];
        if (!m_ring)
            return false;
    }
    placeWindow();
    if (length < 0)
        length = 0;
    Call c{data, data, data + length, out, monitor, log};
    int32_t err = 0;
    for (;;) {
        // The end of the final block needs no more bits, so it is seen even
        // when the input ran out exactly there.
        if (m_state == kBlockHeader && m_finalBlock) {
            if (!m_zlib) {
                m_done = true;
                break;
            }
            m_state = kZlibTrailer;
        }
        if (m_done)
            break;
        if (m_state == kLiteralLength && c.end - c.in >= 16 && m_writePos <= fastLoopLimit()) {
            if ((err = decodeFast(c)) != 0)
                break;
            continue;
        }
        if (c.in == c.end && m_bitCount == 0)
            break;
        while (m_bitCount < 24 && c.in < c.end) {
            m_bitBuffer |= static_cast<uint32_t>(*c.in++) << m_bitCount;
            m_bitCount += 8;
        }
        int32_t rc = decodeStep(c);
        if (rc == kNeedInput)
            break;
        if (rc > 0) {
            err = rc;
            break;
        }
    }
    if (err) {
        logDecodeError(err, log);
        return false;
    }
    int32_t rc = flushWindow(c);
    if (rc == kErrOutputLimit) {
        logDecodeError(rc, log);
        return false;
    }
    if (rc != kFlushOk) {
        log.logError("Failed to flush to output.");
        return false;
    }
    if (m_done)
        *leftover = static_cast<int32_t>(c.end - c.in) + m_bitCount / 8;
    return true;
}

// Chunks from 256 bytes to 256 KiB; 0 asks for 32 KiB.
uint32_t InflateState::pieceSize(uint32_t chunkSize)
{
    if (chunkSize == 0)
        return 32768;
    return chunkSize > 262144 ? 262144 : chunkSize < 256 ? 256 : chunkSize;
}

// One piece of the input. An abort is a failure: the output is incomplete.
// The bytes after the end of the stream are kept.
bool InflateState::feedPiece(const uint8_t *data, uint32_t n, _zdOutput *out, _zdIoParams &params, LogBase &log)
{
    ProgressMonitor *monitor = params.m_progressMonitor;
    if (monitor && params.abortCheck(log)) {
        log.logError("Inflate aborted by application.");
        return false;
    }
    int32_t leftover = 0;
    if (!inflateBlock(data, static_cast<int32_t>(n), &leftover, out, monitor, log)) {
        log.logError("inflateBlock failed.");
        return false;
    }
    if (m_done && leftover > 0) {
        const uint32_t kept = static_cast<uint32_t>(leftover) < n ? static_cast<uint32_t>(leftover) : n;
        if (!m_leftover.append(data + n - kept, kept)) {
            log.logError("Out of memory for the bytes after the deflate data.");
            return false;
        }
    }
    return true;
}

// Pieces from next(params, piece, n) until the stream or the input ends
// (n == 0); next returns false when reading failed.
template <class Next> bool InflateState::feedPieces(_zdOutput *out, _zdIoParams *io, LogBase &log, Next next)
{
    _zdIoParams noParams;
    _zdIoParams &params = io ? *io : noParams;
    if (out)
        out->beginPerformance(params.m_progressMonitor, log);
    m_leftover.clearData();
    bool ok = true;
    while (ok && !m_done) {
        const uint8_t *piece = nullptr;
        uint32_t n = 0;
        if (!next(params, piece, n)) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = feedPiece(piece, n, out, params, log);
    }
    if (out)
        out->endPerformance(params.m_progressMonitor, log);
    if (ok && !m_done) {
        log.logError("Deflate data ended before its final block.");
        ok = false;
    }
    return ok;
}

bool InflateState::inflateSource(DataSource *source, uint32_t chunkSize, _zdOutput *out, _zdIoParams *io,
                                 uint32_t timeoutMs, LogBase &log)
{
    LogContextExitor ctx(log, "inflateSource");
    chunkSize = pieceSize(chunkSize);
    // Short of memory, half and then a quarter of the chunk will do.
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[chunkSize]);
    for (int tries = 0; !chunk && tries < 2; ++tries) {
        chunkSize /= 2;
        chunk.reset(new (std::nothrow) uint8_t[chunkSize]);
    }
    if (!chunk)
        return false;

    return feedPieces(out, io, log, [&](_zdIoParams &params, const uint8_t *&piece, uint32_t &n) {
        if (source->checkEndOfStream())
            return true;
        bool eos = false;
        if (!source->readSource(chunk.get(), chunkSize, n, eos, params, timeoutMs, log)) {
            log.logError("Data source read failed.");
            return false;
        }
        piece = chunk.get();
        return true;
    });
}

bool InflateState::inflateMemory(const uint8_t *data, uint32_t size, uint32_t chunkSize, _zdOutput *out,
                                 _zdIoParams *io, LogBase &log)
{
    LogContextExitor ctx(log, "inflateSource");
    chunkSize = pieceSize(chunkSize);
    uint32_t pos = 0;
    return feedPieces(out, io, log, [&](_zdIoParams &, const uint8_t *&piece, uint32_t &n) {
        n = size - pos < chunkSize ? size - pos : chunkSize;
        piece = data + pos;
        pos += n;
        return true;
    });
}
