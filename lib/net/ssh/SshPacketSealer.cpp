// Building one outgoing packet.
#include "net/ssh/SshPacketSealer.h"

#include "core/log/LogBase.h"
#include "crypto/rng/ZandrelRand.h"

// Payloads that do not shrink by an eighth leave the next ones uncompressed.
bool SshPacketSealer::compress(const DataBuffer &payload, LogBase &log)
{
    m_compressed.clearData();
    if (m_startStream) {
        if (!m_zlib.beginZlibCompress(m_compressed, log)) {
            log.logError("Failed to begin zlib compression.");
            return false;
        }
        m_startStream = false;
    }
    const bool store = m_storeCountdown > 0;
    if (store)
        --m_storeCountdown;
    const uint32_t before = m_compressed.getSize();
    if (!m_zlib.zlibCompressFlushed(payload, store, m_compressed, log, nullptr)) {
        log.logError("Failed to compress SSH payload.");
        return false;
    }
    const uint32_t n = payload.getSize();
    if (!store && n > 64 && m_compressed.getSize() - before > n - n / 8)
        m_storeCountdown = 16;
    return true;
}

bool SshPacketSealer::seal(const DataBuffer &payload, DataBuffer &wire, LogBase &log)
{
    wire.clearData();
    if (!m_usable) {
        log.logError("No output encryptor!");
        return false;
    }
    const DataBuffer *body = &payload;
    if (m_compression != kSshCompressNone) {
        if (!compress(payload, log))
            return false;
        body = &m_compressed;
    }
    const uint32_t block = m_cipher->paddingBlock;
    const uint32_t lengthNotCounted = isChacha() ? 4 : 0;
    const uint32_t n = 5 + body->getSize();
    uint32_t padding = ((block - ((n - lengthNotCounted + 4) % block)) % block) + 4;
    if (n + padding < 16 && !isChacha())
        padding += block;
    const uint32_t total = n + padding;
    if (!wire.ensureBuffer(total + macLength()) || !wire.appendUint32Be(total - 4) ||
        !wire.appendChar(static_cast<unsigned char>(padding)) || !wire.appendDb(*body)) {
        log.logError("Out of memory.");
        return false;
    }
    unsigned char *pad = wire.getAppendPtr(padding);
    if (!pad || !ZandrelRand::genRandomRaw(padding, pad)) {
        log.logError("Failed to generate SSH packet padding.");
        return false;
    }
    wire.addToSize(padding);
    if (!protect(wire, total, log))
        return false;
    ++m_sequence;
    return true;
}

// The MAC is over the plain packet; chacha20-poly1305 tags the encrypted one.
bool SshPacketSealer::protect(DataBuffer &wire, uint32_t total, LogBase &log)
{
    if (isChacha()) {
        if (!wire.appendCharN(0, SshChachaPolyContext::kTagLen))
            return false;
        unsigned char *p = wire.getData();
        m_chacha.cryptLength(p, m_sequence);
        m_chacha.cryptBody(p + 4, total - 4);
        m_chacha.computeTag(p, total, m_sequence);
        return true;
    }
    unsigned char mac[64];
    if (m_mac->id != kSshMacNone && !computeMac(wire.getData(), total, mac)) {
        log.logError("Failed to compute the packet MAC.");
        return false;
    }
    if (hasCipher()) {
        m_encrypted.clearData();
        if (!runCipher(wire.getData(), total, m_encrypted, log))
            return false;
        wire.swapContents(m_encrypted);
    }
    return m_mac->macLen == 0 || wire.append(mac, m_mac->macLen);
}
