#include "compress/ZeeDeflateState.h"

#include <cstring>
#include <new>

#include "compress/ZeeDeflateTally.h"
#include "compress/ZeeStream.h"
#include "core/platform/ByteOrder.h"

namespace {

struct LevelConfig {
    uint16_t good, lazy, nice, chain;
};

const LevelConfig kLevels[10] = {
    {0, 0, 0, 0},       {4, 4, 8, 4},        {4, 5, 16, 8},        {4, 6, 32, 32},       {4, 4, 16, 16},
    {8, 16, 32, 32},    {8, 16, 128, 128},   {8, 32, 128, 256},    {32, 128, 258, 1024}, {32, 258, 258, 4096},
};

// The window holds two halves plus room for the matcher's 8-byte reads past a 258-byte match.
constexpr uint32_t kWindowAlloc = 2 * 32768 + 512;

inline uint16_t load16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Equal leading bytes of a and b, at most max (a multiple of 8).
inline uint32_t commonLength(const uint8_t *a, const uint8_t *b, uint32_t max)
{
    using zandrel::crypto::load64le;
    for (uint32_t len = 0; len < max; len += 8) {
        uint64_t x = load64le(a + len) ^ load64le(b + len);
        if (x)
            return len + (static_cast<uint32_t>(__builtin_ctzll(x)) >> 3);
    }
    return max;
}

int32_t clampLevel(int32_t level) { return level < 0 || level > 9 ? 6 : level; }

} // namespace

ZeeDeflateState::ZeeDeflateState() = default;

ZeeDeflateState::~ZeeDeflateState()
{
    delete[] m_window;
    delete[] m_prev;
    delete[] m_head;
    delete[] m_pendingBuf;
    delete[] m_lBuf;
    delete[] m_dBuf;
}

bool ZeeDeflateState::deflateInit(int32_t level, ZeeStream *stream)
{
    m_stream = stream;
    m_level = clampLevel(level);
    std::memset(m_dynLTree, 0, sizeof m_dynLTree);
    std::memset(m_dynDTree, 0, sizeof m_dynDTree);
    std::memset(m_blTree, 0, sizeof m_blTree);
    std::memset(m_blCount, 0, sizeof m_blCount);
    std::memset(m_heap, 0, sizeof m_heap);
    std::memset(m_depth, 0, sizeof m_depth);

    m_window = new (std::nothrow) uint8_t[kWindowAlloc]();
    m_prev = new (std::nothrow) uint16_t[kWSize];
    m_head = new (std::nothrow) uint16_t[kHashSize];
    m_pendingBuf = new (std::nothrow) uint8_t[kPendingSize];
    m_lBuf = new (std::nothrow) uint8_t[kLitBufSize];
    m_dBuf = new (std::nothrow) uint16_t[kLitBufSize];
    if (!m_window || !m_prev || !m_head || !m_pendingBuf || !m_lBuf || !m_dBuf) {
        delete[] m_window, delete[] m_prev, delete[] m_head;
        delete[] m_pendingBuf, delete[] m_lBuf, delete[] m_dBuf;
        m_window = nullptr, m_prev = m_head = nullptr, m_pendingBuf = m_lBuf = nullptr, m_dBuf = nullptr;
        return false;
    }
    std::memset(m_prev, 0, kWSize * sizeof(uint16_t));
    m_pendingStart = 0;
    m_pending = 0;
    m_lastFlush = 0;
    initTrees();
    initMatcher();
    return true;
}

void ZeeDeflateState::setLevel(int32_t level) { m_level = clampLevel(level); }

void ZeeDeflateState::initMatcher()
{
    clearHash();
    const LevelConfig &c = kLevels[m_level];
    m_goodMatch = c.good;
    m_maxLazy = c.lazy;
    m_niceMatch = c.nice;
    m_maxChain = c.chain;
    m_strStart = 0;
    m_blockStart = 0;
    m_lookahead = 0;
    m_matchLength = m_prevLength = kMinMatch - 1;
    m_matchAvailable = 0;
    m_insH = 0;
}

void ZeeDeflateState::clearHash() { std::memset(m_head, 0, kHashSize * sizeof(uint16_t)); }

void ZeeDeflateState::consumePending(uint32_t n)
{
    n = n < m_pending ? n : m_pending;
    m_pendingStart += n;
    m_pending -= n;
    if (m_pending == 0)
        m_pendingStart = 0;
}

inline uint32_t ZeeDeflateState::insertString(uint32_t pos)
{
    updateHash(m_window[pos + kMinMatch - 1]);
    uint32_t head = m_head[m_insH];
    m_prev[pos & kWMask] = static_cast<uint16_t>(head);
    m_head[m_insH] = static_cast<uint16_t>(pos);
    return head;
}

inline ZeeDeflateState::Refill ZeeDeflateState::refillAndHash(int32_t flush, uint32_t &head)
{
    if (m_lookahead < kMinLookahead) {
        fillWindow();
        if (m_lookahead < kMinLookahead && flush == kNoFlush)
            return Refill::NeedInput;
        if (m_lookahead == 0)
            return Refill::Drained;
    }
    head = m_lookahead >= kMinMatch ? insertString(m_strStart) : 0;
    return Refill::Ready;
}

void ZeeDeflateState::slideWindow()
{
    std::memcpy(m_window, m_window + kWSize, kWSize);
    m_matchStart -= kWSize;
    m_strStart -= kWSize;
    m_blockStart -= kWSize;
    for (uint32_t i = 0; i < kHashSize; ++i)
        m_head[i] = static_cast<uint16_t>(m_head[i] >= kWSize ? m_head[i] - kWSize : 0);
    for (uint32_t i = 0; i < kWSize; ++i)
        m_prev[i] = static_cast<uint16_t>(m_prev[i] >= kWSize ? m_prev[i] - kWSize : 0);
}

void ZeeDeflateState::fillWindow()
{
    do {
        uint32_t more = 2 * kWSize - m_lookahead - m_strStart;
        if (m_strStart >= kWSize + kMaxDist) {
            slideWindow();
            more += kWSize;
        }
        if (m_stream->getAvailIn() == 0)
            return;
        m_lookahead += m_stream->readInput(m_window + m_strStart + m_lookahead, more);
        if (m_lookahead >= kMinMatch) {
            m_insH = m_window[m_strStart];
            updateHash(m_window[m_strStart + 1]);
        }
    } while (m_lookahead < kMinLookahead && m_stream->getAvailIn() != 0);
}

uint32_t ZeeDeflateState::longestMatch(uint32_t curMatch)
{
    uint32_t chain = m_maxChain;
    const uint8_t *scan = m_window + m_strStart;
    uint32_t bestLen = m_prevLength;
    uint32_t nice = m_niceMatch < m_lookahead ? m_niceMatch : m_lookahead;
    uint32_t limit = m_strStart > kMaxDist ? m_strStart - kMaxDist : 0;
    if (m_prevLength >= m_goodMatch)
        chain >>= 2;
    uint16_t scanEnd = load16(scan + bestLen - 1);
    uint16_t scanStart = load16(scan);
    do {
        const uint8_t *match = m_window + curMatch;
        // The two bytes that would lengthen the best match reject most candidates.
        if (load16(match + bestLen - 1) != scanEnd || load16(match) != scanStart)
            continue;
        uint32_t len = 2 + commonLength(scan + 2, match + 2, kMaxMatch - 2);
        if (len > bestLen) {
            m_matchStart = curMatch;
            bestLen = len;
            if (len >= nice)
                break;
            scanEnd = load16(scan + bestLen - 1);
        }
    } while ((curMatch = m_prev[curMatch & kWMask]) > limit && --chain != 0);
    return bestLen <= m_lookahead ? bestLen : m_lookahead;
}

bool ZeeDeflateState::flushCurrentBlock(bool last)
{
    const uint8_t *bytes = m_blockStart >= 0 ? m_window + m_blockStart : nullptr;
    flushBlock(bytes, static_cast<uint32_t>(static_cast<int64_t>(m_strStart) - m_blockStart), last);
    m_blockStart = m_strStart;
    m_stream->flushPending();
    return m_stream->m_availOut == 0;
}

int32_t ZeeDeflateState::finishBlock(int32_t flush)
{
    bool last = flush == kFinish;
    if (flushCurrentBlock(last))
        return last ? kFinishStarted : kNeedMore;
    return last ? kFinishDone : kBlockDone;
}

int32_t ZeeDeflateState::deflateStep(int32_t flush)
{
    if (m_level == 0)
        return deflateStored(flush);
    return m_level <= 3 ? deflateFast(flush) : deflateSlow(flush);
}

int32_t ZeeDeflateState::deflateStored(int32_t flush)
{
    for (;;) {
        if (m_lookahead <= 1) {
            fillWindow();
            if (m_lookahead == 0 && flush == kNoFlush)
                return kNeedMore;
            if (m_lookahead == 0)
                break;
        }
        m_strStart += m_lookahead;
        m_lookahead = 0;
        if (m_strStart > 65534) {
            m_lookahead = m_strStart - 65535;
            m_strStart = 65535;
        }
        // Send the block before a slide could move its start out of the window.
        if (static_cast<int64_t>(m_strStart) - m_blockStart >= kMaxDist && flushCurrentBlock(false))
            return kNeedMore;
    }
    return finishBlock(flush);
}

int32_t ZeeDeflateState::deflateFast(int32_t flush)
{
    uint32_t head = 0;
    Refill refill;
    while ((refill = refillAndHash(flush, head)) == Refill::Ready) {
        if (head != 0 && m_strStart - head <= kMaxDist)
            m_matchLength = longestMatch(head);
        bool endBlock;
        if (m_matchLength >= kMinMatch) {
            endBlock = tallyMatch(m_strStart - m_matchStart, m_matchLength - kMinMatch);
            m_lookahead -= m_matchLength;
            if (m_matchLength <= m_maxLazy && m_lookahead >= kMinMatch) {
                --m_matchLength;
                do
                    insertString(++m_strStart);
                while (--m_matchLength != 0);
                ++m_strStart;
            } else {
                m_strStart += m_matchLength;
                m_matchLength = 0;
                m_insH = m_window[m_strStart];
                updateHash(m_window[m_strStart + 1]);
            }
        } else {
            endBlock = tallyLiteral(m_window[m_strStart]);
            --m_lookahead;
            ++m_strStart;
        }
        if (endBlock && flushCurrentBlock(false))
            return kNeedMore;
    }
    if (refill == Refill::NeedInput)
        return kNeedMore;
    return finishBlock(flush);
}

int32_t ZeeDeflateState::deflateSlow(int32_t flush)
{
    uint32_t head = 0;
    Refill refill;
    while ((refill = refillAndHash(flush, head)) == Refill::Ready) {
        m_prevLength = m_matchLength;
        m_prevMatch = m_matchStart;
        m_matchLength = kMinMatch - 1;
        if (head != 0 && m_prevLength < m_maxLazy && m_strStart - head <= kMaxDist) {
            m_matchLength = longestMatch(head);
            // A 3-byte match far back costs more than its literals.
            if (m_matchLength == kMinMatch && m_strStart - m_matchStart > kTooFar)
                m_matchLength = kMinMatch - 1;
        }
        if (m_prevLength >= kMinMatch && m_matchLength <= m_prevLength) {
            uint32_t maxInsert = m_strStart + m_lookahead - kMinMatch;
            bool endBlock = tallyMatch(m_strStart - 1 - m_prevMatch, m_prevLength - kMinMatch);
            m_lookahead -= m_prevLength - 1;
            m_prevLength -= 2;
            do {
                if (++m_strStart <= maxInsert)
                    insertString(m_strStart);
            } while (--m_prevLength != 0);
            m_matchAvailable = 0;
            m_matchLength = kMinMatch - 1;
            ++m_strStart;
            if (endBlock && flushCurrentBlock(false))
                return kNeedMore;
        } else if (m_matchAvailable) {
            if (tallyLiteral(m_window[m_strStart - 1]))
                flushCurrentBlock(false);
            ++m_strStart;
            --m_lookahead;
            if (m_stream->m_availOut == 0)
                return kNeedMore;
        } else {
            m_matchAvailable = 1;
            ++m_strStart;
            --m_lookahead;
        }
    }
    if (refill == Refill::NeedInput)
        return kNeedMore;
    if (m_matchAvailable) {
        tallyLiteral(m_window[m_strStart - 1]);
        m_matchAvailable = 0;
    }
    return finishBlock(flush);
}
