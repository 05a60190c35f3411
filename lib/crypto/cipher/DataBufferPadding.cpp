// DataBuffer: block-cipher padding.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/rng/ZandrelRand.h"

namespace {

inline uint32_t normalizedBlock(uint32_t blockSize) { return blockSize == 8 ? 8 : 16; }

// 1 when a == b, else 0, without a branch on the values.
inline uint32_t equalMask(uint32_t a, uint32_t b) { return ((a ^ b) - 1) >> 31; }

// 1 when a <= b (both below 2^31), else 0, without a branch.
inline uint32_t lessOrEqualMask(uint32_t a, uint32_t b) { return ((b - a) >> 31) ^ 1; }

// Why the last byte n and the n bytes before it are not TLS padding; null when
// they are. The bytes a padding could cover are all read whatever n is, so a
// peer timing a decrypted record learns nothing of where a check failed.
const char *tlsPaddingError(const unsigned char *data, uint32_t size)
{
    if (size == 0)
        return "size is 0";
    if (!data)
        return "data is null";
    const uint32_t n = data[size - 1];
    const bool fits = uint64_t(n) + 1 <= size;
    const uint32_t window = size < 256 ? size : 256;
    uint32_t mismatch = 0;
    for (uint32_t i = 2; i <= window; ++i)
        mismatch |= lessOrEqualMask(i, n + 1) & (1u ^ equalMask(data[size - i], n));
    if (!fits)
        return "data buffer not large enough for indicated padding.";
    return mismatch ? "incorrect padding byte value." : nullptr;
}

} // namespace

uint32_t DataBuffer::appendPadding(int scheme, uint32_t blockSize)
{
    if (!checkMagic() || scheme < 0 || scheme > 4)
        return 0;
    const uint32_t b = normalizedBlock(blockSize);
    const uint32_t r = m_size % b;
    if (r == 0 && scheme >= 2)
        return 0;
    const uint32_t n = b - r;
    const uint32_t before = m_size;
    bool ok = true;
    if (scheme == 0)
        ok = appendCharN(uint8_t(n), n);
    else if (scheme == 3)
        ok = appendCharN(0, n);
    else if (scheme == 4)
        ok = appendCharN(' ', n);
    else {
        const uint32_t randomCount = scheme == 1 ? n - 1 : n;
        if (randomCount && !ZandrelRand::genRandomBytes(randomCount, *this)) {
            shorten(m_size - before);
            for (uint32_t i = 0; i < randomCount && ok; ++i)
                ok = appendChar(uint8_t(ZandrelRand::randomUInt32()));
        }
        if (ok && scheme == 1)
            ok = appendChar(uint8_t(n));
    }
    if (!ok) {
        shorten(m_size - before);
        return 0;
    }
    return m_size - before;
}

bool DataBuffer::removePadding(int scheme, uint32_t blockSize)
{
    if (!checkMagic())
        return false;
    uint32_t pad = 0;
    if (!checkedPaddingLength(m_data, m_size, scheme, blockSize < 256 ? blockSize : 255, pad))
        return false;
    shorten(pad);
    return true;
}

bool DataBuffer::checkedPaddingLength(const unsigned char *data, uint32_t n, int scheme, uint32_t maxPad,
                                      uint32_t &padLen)
{
    padLen = 0;
    if (scheme != 0 && scheme != 1)
        return true;
    if (n == 0 || !data)
        return false;
    const uint32_t pad = data[n - 1];
    // Every check runs over the same bytes whatever their values, so the time
    // taken does not tell which check failed.
    uint32_t valid = (1u ^ equalMask(pad, 0)) & lessOrEqualMask(pad, maxPad) & lessOrEqualMask(pad, n);
    if (scheme == 0) {
        const uint32_t window = maxPad < n ? maxPad : n;
        uint32_t mismatch = 0;
        for (uint32_t i = 1; i <= window; ++i) {
            const uint32_t inPad = lessOrEqualMask(i, pad);
            mismatch |= inPad & (1u ^ equalMask(data[n - i], pad));
        }
        valid &= 1u ^ mismatch;
    }
    if (!valid)
        return false;
    padLen = pad;
    return true;
}

bool DataBuffer::checkTlsPadding(LogBase &log) const
{
    const char *error = tlsPaddingError(m_data, m_size);
    if (error)
        log.logError(error);
    return !error;
}

bool DataBuffer::setPadded(const DataBuffer &source, int scheme, uint32_t blockSize)
{
    if (!checkMagic() || scheme < 0 || scheme > 2)
        return false;
    DataBuffer padded;
    padded.m_secure = m_secure || source.m_secure;
    if (!padded.append(source.m_data, source.m_size))
        return false;
    const uint32_t b = normalizedBlock(blockSize);
    if (padded.appendPadding(scheme, blockSize) == 0 && (scheme != 2 || padded.m_size % b != 0))
        return false;
    return takeDb(padded);
}
