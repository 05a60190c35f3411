/*
 * Holds the values one cipher run reads and fits caller input to their limits. Key lengths are
 * snapped by algorithm number, and short IVs are zero-padded in m_iv. Because of that padding
 * m_ivLen keeps the count as given, and ivLength reports it: a 12-byte IV occupies 16 bytes but
 * still counts as 12 for GCM.
 */
#include "crypto/cipher/SymSettings.h"

#include "crypto/kdf/PassPhrase.h"

_zdSymSettings::_zdSymSettings()
    : m_cipherMode(kModeCbc), m_paddingScheme(0), m_keyLength(256), m_ivLen(0), m_initialCount(0),
      m_rc2EffectiveKeyLen(128), m_arc4Drop1536(false)
{
    m_secretKey.setSecure(true);
    m_iv.setSecure(true);
}

_zdSymSettings::~_zdSymSettings() = default;

int _zdSymSettings::setKeyLength(int bits, int algorithmId)
{
    switch (algorithmId) {
    case 2:
    case 4:
        bits = bits <= 128 ? 128 : bits <= 192 ? 192 : 256;
        break;
    case 3:
    case 6:
        // Caps at 448, rounds down to whole bytes, then lifts to 32: 100 becomes 96, and 20
        // becomes 16, then 32.
        bits = bits > 448 ? 448 : bits;
        bits -= bits % 8;
        bits = bits < 32 ? 32 : bits;
        break;
    case 7:
    case 777:
        // Rounds down to 56, 112 or 168, so 128 gives 112.
        bits = bits < 112 ? 56 : bits < 168 ? 112 : 168;
        break;
    default:
        break;
    }
    m_keyLength = bits;
    return bits;
}

void _zdSymSettings::setCbcPadded(int bits, int algorithmId)
{
    m_cipherMode = kModeCbc;
    m_paddingScheme = 0;
    setKeyLength(bits, algorithmId);
    m_rc2EffectiveKeyLen = bits;
}

void _zdSymSettings::setKeyFromPassPhrase(const char *passPhrase) { PassPhrase::keyFromCString(passPhrase, m_secretKey); }

void _zdSymSettings::setIv(const unsigned char *bytes, uint32_t n)
{
    m_iv.secureClear();
    if (!bytes)
        return;
    m_ivLen = n;
    if (n == 0)
        return; // no IV stays no IV: GCM refuses it, CBC reads zeros
    m_iv.append(bytes, n);
    if (n < 16)
        m_iv.appendCharN(0, 16 - n);
}

void _zdSymSettings::setIv(const DataBuffer &iv)
{
    // A non-null pointer gets an empty IV past the null test, so its length 0 is recorded.
    static const unsigned char none = 0;
    setIv(iv.getSize() ? iv.getData() : &none, iv.getSize());
}

const unsigned char *_zdSymSettings::getIvPadded(uint32_t n)
{
    static const unsigned char zeros[32] = {};
    if (n < 2)
        return nullptr;
    if (m_iv.getSize() == 0)
        return n <= sizeof zeros ? zeros : nullptr;
    if (m_iv.getSize() < n)
        m_iv.appendCharN(0, n - m_iv.getSize());
    return m_iv.getData();
}

uint32_t _zdSymSettings::ivLength() const
{
    // A recorded length above the bytes held is stale, as after setIv with null, so the held size
    // counts.
    if (m_ivLen && m_ivLen <= m_iv.getSize())
        return m_ivLen;
    return m_iv.getSize();
}

void _zdSymSettings::copySettings(const _zdSymSettings &other)
{
    m_keyLength = other.m_keyLength;
    m_cipherMode = other.m_cipherMode;
    m_paddingScheme = other.m_paddingScheme;
    m_rc2EffectiveKeyLen = other.m_rc2EffectiveKeyLen;
    m_secretKey.secureClear();
    m_secretKey.appendDb(other.m_secretKey);
    m_iv.secureClear();
    m_iv.appendDb(other.m_iv);
}
