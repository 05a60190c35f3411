// Keys A to F from K and H (RFC 4253 7.2), and putting them in force after
// NEWKEYS.
#include "core/log/LogBase.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

// K1 = HASH(K || H || X || session_id), then K(n+1) = HASH(K || H || K1 || ... || Kn)
// until the key is long enough.
bool SshTransport::deriveKey(uint32_t length, char letter, DataBuffer &key, LogBase &log)
{
    // The old key goes first because the loop below appends to this buffer and also hashes it as
    // K1 || ... || Kn.
    key.secureClear();
    key.setSecure(true);
    // A cipher or MAC whose table entry gives a size of 0 gets an empty key, which counts as
    // success.
    if (length == 0)
        return true;
    DataBuffer prefix;
    prefix.setSecure(true);
    // K || H opens the input of every round, so it is built once. The shared secret and H of the
    // current exchange must already be in place.
    packSharedSecret(prefix);
    prefix.appendDb(m_exchangeHash);
    DataBuffer input, block;
    input.setSecure(true);
    input.appendDb(prefix);
    // The letter and the session id enter the first round only; later rounds take the key bytes
    // made so far instead.
    input.appendChar(static_cast<unsigned char>(letter));
    input.appendDb(m_sessionId);
    hashOf(input, block);
    // An empty block means that the hash failed, and ends in the error below.
    while (!block.isEmpty()) {
        key.appendDb(block);
        if (key.getSize() >= length) {
            // Cuts the surplus of the last round. With SHA-1 and a length of 32, two rounds give
            // 40 bytes and the last 8 are dropped.
            key.shorten(key.getSize() - length);
            return true;
        }
        input.secureClear();
        input.appendDb(prefix);
        input.appendDb(key);
        hashOf(input, block);
    }
    key.secureClear();
    log.logError("Failed to derive a key.");
    return false;
}

// The three sizes are written only when both ids are known; otherwise the caller's values stay as
// they were.
bool SshTransport::getKeySizes(uint32_t cipherId, uint32_t macId, uint32_t &ivLength, uint32_t &keyLength,
                               uint32_t &macKeyLength)
{
    const SshCipherInfo *cipher = SshAlgorithms::cipher(cipherId);
    const SshMacInfo *mac = SshAlgorithms::mac(macId);
    if (!cipher || !mac)
        return false;
    ivLength = cipher->ivLen;
    keyLength = cipher->keyLen;
    macKeyLength = mac->keyLen;
    return true;
}

bool SshTransport::deriveAllKeys(LogBase &log)
{
    uint32_t outIv = 0, outKey = 0, outMacKey = 0, inIv = 0, inKey = 0, inMacKey = 0;
    if (!getKeySizes(m_nextOutCipher, m_nextOutMac, outIv, outKey, outMacKey) ||
        !getKeySizes(m_nextInCipher, m_nextInMac, inIv, inKey, inMacKey))
        return false;
    // A, C and E serve the outgoing direction and B, D and F the incoming one: IVs, then cipher
    // keys, then MAC keys. The two directions may use different algorithms, hence the separate
    // sizes. The chain stops at the first failure.
    return deriveKey(outIv, 'A', m_keyA, log) && deriveKey(inIv, 'B', m_keyB, log) &&
           deriveKey(outKey, 'C', m_keyC, log) && deriveKey(inKey, 'D', m_keyD, log) &&
           deriveKey(outMacKey, 'E', m_keyE, log) && deriveKey(inMacKey, 'F', m_keyF, log);
}

bool SshTransport::installNewKeys(LogBase &log)
{
    LogContextExitor ctx(log, "installNewKeys");
    log.logDataLong("m_isRekey", m_isRekey);
    // Old F-Secure servers key hmac-sha1 with 16 bytes.
    const auto shortened = [&](uint32_t mac, DataBuffer &key) {
        if (mac == kSshHmacSha1 && m_fsecureHmacBug && key.getSize() == 20) {
            key.shorten(4);
            log.logInfo("Shortened HMAC key by 4 bytes for buggy server.");
        }
    };
    // This has to come before install, which is handed the MAC keys. A 20-byte key becomes 16
    // bytes; one of another length is left alone.
    shortened(m_nextOutMac, m_keyE);
    shortened(m_nextInMac, m_keyF);
    const SshCipherInfo *out = SshAlgorithms::cipher(m_nextOutCipher);
    if (!out)
        return false;
    StringBuffer line("Outgoing encryption is now ");
    line.append(out->displayName);
    log.logInfo(line.getString());
    if (!m_out.install(m_nextOutCipher, m_nextOutMac, m_keyA, m_keyC, m_keyE, log) ||
        !m_in.install(m_nextInCipher, m_nextInMac, m_keyB, m_keyD, m_keyF, log))
        return false;
    if (m_nextInCipher == kSshChachaPoly)
        log.logInfo("Incoming encryption is now chacha20-poly1305@openssh.com");
    // zlib@openssh.com runs only once the user is authenticated, whichever exchange this is.
    const auto inForce = [&](uint32_t code) {
        return code == kSshCompressZlibOpenssh && !m_authenticated ? kSshCompressNone : code;
    };
    const uint32_t outCompression = inForce(m_nextOutCompression), inCompression = inForce(m_nextInCompression);
    if (outCompression != m_nextOutCompression || inCompression != m_nextInCompression)
        log.logInfo("Delay compression until after USERAUTH_SUCCESS");
    m_out.setCompression(outCompression);
    m_in.setCompression(inCompression);
    log.logInfo(outCompression ? "Outgoing compression is now zlib." : "No outgoing compression.");
    log.logInfo(inCompression ? "Incoming compression is now zlib." : "No incoming compression.");
    // Both directions have been given their keys by now, so the copies held here are wiped.
    for (DataBuffer *key : {&m_keyA, &m_keyB, &m_keyC, &m_keyD, &m_keyE, &m_keyF})
        key->secureClear();
    return true;
}
