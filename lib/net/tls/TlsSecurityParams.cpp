/*
 * Holds the keys and running state that protect the records of one direction, and replaces them as
 * a unit. installKeys drops the old state through clearKeys, loads the key, MAC secret and IV,
 * starts the cipher, and marks the set active only when each step has worked. The sequence number
 * then starts at zero, and the code that handles records steps it with nextSeqNum and has to stop
 * when that returns false.
 */
#include "net/tls/TlsSecurityParams.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/Crypt.h"
#include "net/tls/TlsKeyDerivation.h"

using zandrel::crypto::load64be;
using zandrel::crypto::secureZero;
using zandrel::crypto::store64be;

namespace {

// A 16,384-byte fragment plus header, explicit IV or nonce, MAC or tag and padding.
constexpr uint32_t kRecordOutCapacity = 16504;
constexpr uint32_t kHeaderInCapacity = 64;
// Padding schemes of the cipher settings: the record layer pads and unpads itself.
constexpr int32_t kReadPadding = 0;
constexpr int32_t kWritePadding = 3;

} // namespace

TlsSecurityParams::TlsSecurityParams() : m_suite(TlsCipherSuites::empty())
{
    m_recordOut.ensureBuffer(kRecordOutCapacity);
    m_headerIn.ensureBuffer(kHeaderInCapacity);
    // Both buffers take key material, so they are marked secure before any data reaches them.
    m_macSecret.setSecure(true);
    m_fixedIv.setSecure(true);
}

TlsSecurityParams::~TlsSecurityParams()
{
    clearKeys();
}

TlsSecurityParams *TlsSecurityParams::createNew() { return new (std::nothrow) TlsSecurityParams(); }

uint32_t TlsSecurityParams::getHeapSize() const
{
    return m_recordOut.getHeapSize() + m_nonce.getHeapSize() + m_fragment.getHeapSize() +
           m_macInput.getHeapSize() + m_headerIn.getHeapSize() + m_fixedIv.getHeapSize() +
           m_macSecret.getHeapSize();
}

// The suite and the sequence number are left alone here; installKeys sets them itself.
void TlsSecurityParams::clearKeys()
{
    delete m_crypt;
    m_crypt = nullptr;
    m_macSecret.secureClear();
    m_symSettings.m_secretKey.secureClear();
    m_symSettings.m_iv.secureClear();
    m_fixedIv.secureClear();
    m_cryptContext.reset();
    m_cipherActive = false;
}

bool TlsSecurityParams::installKeys(const TlsCipherSuite &suite, const TlsDirectionKeys &keys, bool encrypting,
                                    LogBase &log)
{
    clearKeys();
    // Emptied first, so that a failure below leaves no suite recorded without its keys.
    m_suite = TlsCipherSuites::empty();
    m_crypt = _zdCrypt::createNewCrypt(suite.cipher);
    if (!m_crypt)
        return false;
    m_symSettings.m_paddingScheme = encrypting ? kWritePadding : kReadPadding;
    // keyLen counts bytes and the setting counts bits: 16 becomes 128.
    m_symSettings.setKeyLength(int(keys.keyLen * 8), suite.cipher);
    m_symSettings.m_cipherMode = suite.mode;
    bool ok = m_symSettings.m_secretKey.setData(keys.key, keys.keyLen);
    if (keys.macSecretLen)
        ok = ok && m_macSecret.setData(keys.macSecret, keys.macSecretLen);
    if (keys.ivLen) {
        m_symSettings.setIv(keys.iv, keys.ivLen);
        ok = ok && m_fixedIv.setData(keys.iv, keys.ivLen);
    }
    m_symSettings.m_ivLen = keys.ivLen;
    // With a block size of 1 there is no chaining block to load.
    if (ok && m_crypt->m_blockSize > 1)
        m_cryptContext.loadIv(m_crypt->m_blockSize, m_symSettings);
    if (!ok || !m_crypt->initCrypt(encrypting, m_symSettings, &m_cryptContext, log)) {
        clearKeys();
        return false;
    }
    m_suite = suite;
    m_cipherActive = true;
    resetSeqNum();
    return true;
}

uint64_t TlsSecurityParams::seqNum() const { return load64be(m_seqNum); }

bool TlsSecurityParams::nextSeqNum()
{
    const uint64_t n = seqNum();
    // Stops at the last value: wrapping to 0 would repeat sequence numbers under the same keys.
    if (n == UINT64_MAX)
        return false;
    store64be(m_seqNum, n + 1);
    return true;
}

void TlsSecurityParams::resetSeqNum() { secureZero(m_seqNum, sizeof m_seqNum); }
