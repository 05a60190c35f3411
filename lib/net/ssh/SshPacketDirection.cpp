// Installing the keys of one direction and the cipher and MAC steps both
// directions share.
#include "net/ssh/SshPacketDirection.h"

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/mac/Hmac.h"

SshPacketDirection::~SshPacketDirection()
{
    dropCipher();
    m_macKey.secureClear();
}

void SshPacketDirection::dropCipher()
{
    delete m_crypt;
    m_crypt = nullptr;
    m_settings.m_secretKey.secureClear();
    m_settings.m_iv.secureClear();
    m_context.reset();
}

uint32_t SshPacketDirection::macLength() const
{
    return isChacha() ? SshChachaPolyContext::kTagLen : m_mac->macLen;
}

bool SshPacketDirection::install(uint32_t cipherId, uint32_t macId, const DataBuffer &iv, const DataBuffer &key,
                                 const DataBuffer &macKey, LogBase &log)
{
    LogContextExitor ctx(log, m_outgoing ? "installOutgoingKeys" : "installIncomingKeys");
    dropCipher();
    m_macKey.secureClear();
    // Until the new keys stand, nothing may pass under a weaker protection.
    m_usable = false;
    const SshCipherInfo *cipher = SshAlgorithms::cipher(cipherId);
    const SshMacInfo *mac = SshAlgorithms::mac(macId);
    if (!cipher || !mac) {
        log.logError("Unknown SSH cipher or MAC id.");
        return false;
    }
    m_cipher = cipher;
    m_mac = mac;
    if (key.getSize() < cipher->keyLen || iv.getSize() < cipher->ivLen ||
        (!isChacha() && mac->keyLen && macKey.isEmpty())) {
        log.logError("A derived key is shorter than its algorithm needs.");
        return false;
    }
    if (isChacha()) {
        m_chacha.setKeys(key.getData());
    } else if (cipher->id != kSshCipherNone) {
        m_crypt = _zdCrypt::createNewCrypt(cipher->cryptId);
        if (!m_crypt) {
            log.logError("Failed to create the SSH cipher.");
            return false;
        }
        m_settings.setKeyLength(cipher->keyBits, cipher->cryptId);
        m_settings.m_cipherMode = cipher->mode;
        m_settings.m_paddingScheme = 3;
        m_settings.m_arc4Drop1536 = cipher->cryptId == kCipherArc4;
        m_settings.m_secretKey.append(key.getData(), cipher->keyLen);
        m_settings.m_secretKey.setSecure(true);
        m_settings.setIv(iv.getData(), cipher->ivLen);
        if (m_crypt->m_blockSize > 1)
            m_context.loadIv(m_crypt->m_blockSize, m_settings);
        if (!m_crypt->initCrypt(m_outgoing, m_settings, &m_context, log)) {
            log.logError("Failed to initialize the SSH cipher.");
            dropCipher();
            return false;
        }
    }
    m_macKey.append(macKey.getData(), macKey.getSize());
    m_macKey.setSecure(true);
    m_usable = true;
    return true;
}

// Both sides begin new zlib streams with the keys of every exchange, so a
// stream that ran before a re-key must not go on after it.
void SshPacketDirection::setCompression(uint32_t code)
{
    m_startStream = code != kSshCompressNone;
    m_compression = code;
}

bool SshPacketDirection::computeMac(const unsigned char *packet, uint32_t n, unsigned char *out) const
{
    unsigned char seq[4];
    zandrel::crypto::store32be(seq, m_sequence);
    const unsigned char *pieces[2] = {seq, packet};
    const uint32_t lengths[2] = {4, n};
    return Hmac::hmacPieces(pieces, lengths, 2, m_macKey.getData(), static_cast<int>(m_macKey.getSize()),
                            m_mac->hashId, out);
}

bool SshPacketDirection::runCipher(const unsigned char *bytes, uint32_t n, DataBuffer &out, LogBase &log)
{
    const uint32_t before = out.getSize();
    const bool ok = m_outgoing ? m_crypt->encryptSegment(&m_context, m_settings, bytes, n, out, log)
                               : m_crypt->decryptSegment(&m_context, m_settings, bytes, n, out, log);
    if (ok && out.getSize() - before == n)
        return true;
    log.logError(m_outgoing ? "Size of encrypted data changed!" : "Size of decrypted packet changed!");
    return false;
}
