/*
 * Holds a non-negative number as 32-bit words and converts it to and from big-endian bytes and
 * mp_int. setFromBytes is where words are allocated, and it strips leading zero bytes, so the top
 * word is nonzero; bitCount and the output functions depend on that. The mp_int conversions pass
 * through a temporary byte buffer.
 */
#include "crypto/bignum/ZandrelBignum.h"

#include "core/buffers/DataBuffer.h"
#include "core/platform/ByteOrder.h"
#include "core/strings/CStrings.h"
#include "crypto/bignum/ZandrelMp.h"

ZandrelBignum::ZandrelBignum() : m_words(&m_zero), m_zero(0) {}

ZandrelBignum::~ZandrelBignum() { clear(); }

void ZandrelBignum::clear()
{
    if (m_words != &m_zero) {
        // The count word gives the length to wipe and is itself wiped with the rest.
        zandrel::crypto::secureZero(m_words, sizeof(uint32_t) * (m_words[0] + 1));
        freeNullSafe(m_words);
    }
    m_words = &m_zero;
    m_zero = 0;
}

bool ZandrelBignum::setFromBytes(const unsigned char *bytes, uint32_t n)
{
    while (n > 0 && bytes && *bytes == 0) {
        ++bytes;
        --n;
    }
    if (!bytes || n == 0) {
        clear();
        return true;
    }
    const uint32_t count = (n + 3) / 4;
    uint32_t *words = allocUint32Array(count + 1);
    if (!words)
        return false;
    words[0] = count;
    for (uint32_t i = 1; i <= count; ++i)
        words[i] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t pos = n - 1 - i;
        // Bytes 01 02 03 04 05 fill two words: 02030405 in words[1] and 01 in words[2].
        words[1 + pos / 4] |= uint32_t(bytes[i]) << (8 * (pos % 4));
    }
    // The old words go only after the new ones are complete, so a failed allocation leaves the
    // number unchanged.
    clear();
    m_words = words;
    return true;
}

uint32_t ZandrelBignum::bitCount() const
{
    const uint32_t count = m_words[0];
    if (count == 0)
        return 0;
    return (count - 1) * 32 + (32 - uint32_t(__builtin_clz(m_words[count])));
}

bool ZandrelBignum::toBytes(DataBuffer &out) const
{
    const uint32_t n = byteLength();
    for (uint32_t i = n; i-- > 0;)
        if (!out.appendChar(uint8_t(m_words[1 + i / 4] >> (8 * (i % 4)))))
            return false;
    return true;
}

bool ZandrelBignum::toSshMpintBytes(DataBuffer &out) const
{
    // A bit count divisible by 8 means the leading byte has its top bit set: 80 becomes 00 80,
    // while 7f stays as it is.
    if (!isZero() && bitCount() % 8 == 0 && !out.appendChar(0))
        return false;
    return toBytes(out);
}

bool ZandrelBignum::fromMpInt(const mp_int &mp)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    return ZandrelMp::toUnsignedBin(mp, bytes) && setFromBytes(bytes.getData(), bytes.getSize());
}

bool ZandrelBignum::toMpInt(mp_int &out) const
{
    DataBuffer bytes;
    bytes.setSecure(true);
    return toBytes(bytes) && ZandrelMp::readUnsignedBin(out, bytes.getData(), bytes.getSize());
}
