// Checking and opening one received packet.
#include "net/ssh/SshPacketOpener.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/Crypt.h"

uint32_t SshPacketOpener::firstBlockSize() const
{
    if (!hasCipher() || m_crypt->m_blockSize < 4)
        return 4;
    return m_crypt->m_blockSize;
}

bool SshPacketOpener::fail(uint32_t reason, const char *text, LogBase &log)
{
    m_failureReason = reason;
    m_packet.secureClear();
    log.logError(text);
    return false;
}

bool SshPacketOpener::openFirstBlock(const unsigned char *bytes, uint32_t n, uint32_t &remaining, LogBase &log)
{
    m_packet.clearData();
    m_failureReason = 0;
    remaining = 0;
    if (!m_usable)
        return fail(kSshDisconnectProtocolError, "No input decryptor.", log);
    if (!bytes || n != firstBlockSize())
        return fail(kSshDisconnectProtocolError, "Did not receive SSH packet correctly.", log);
    if (isChacha()) {
        std::memcpy(m_encryptedLength, bytes, 4);
        m_packet.append(bytes, n);
        m_chacha.cryptLength(m_packet.getData(), m_sequence);
    } else if (hasCipher()) {
        if (!runCipher(bytes, n, m_packet, log))
            return fail(kSshDisconnectProtocolError, "Size of decrypted packet length changed!", log);
    } else if (!m_packet.append(bytes, n)) {
        return fail(0, "Out of memory.", log);
    }
    const uint32_t length = zandrel::crypto::load32be(m_packet.getData());
    if (length < 5 || length > kMaxPacketLength) {
        log.logDataLong("packetLen", static_cast<int32_t>(length));
        return fail(kSshDisconnectProtocolError, "Invalid packet length", log);
    }
    // chacha20-poly1305 leaves the length field out of the block count.
    const uint32_t counted = isChacha() ? length : length + 4;
    if (counted % m_cipher->paddingBlock != 0) {
        log.logDataLong("packetLen", static_cast<int32_t>(length));
        return fail(kSshDisconnectProtocolError, "Packet length is not a multiple of the cipher block.", log);
    }
    m_packetLength = length;
    m_remaining = length + 4 + macLength() - n;
    remaining = m_remaining;
    return true;
}

// The MAC or tag is compared in constant time; a mismatch calls for DISCONNECT 5.
bool SshPacketOpener::authenticate(const unsigned char *bytes, uint32_t body, LogBase &log)
{
    if (isChacha()) {
        if (!m_chacha.verifyTag(m_encryptedLength, bytes, body, m_sequence))
            return fail(kSshDisconnectMacError, "Poly1305 mac is invalid.", log);
        if (!m_packet.append(bytes, body))
            return fail(0, "Out of memory.", log);
        m_chacha.cryptBody(m_packet.getData() + 4, body);
        return true;
    }
    const bool ok = hasCipher() ? runCipher(bytes, body, m_packet, log) : m_packet.append(bytes, body);
    if (!ok)
        return fail(kSshDisconnectProtocolError, "Failed to decrypt the SSH packet.", log);
    if (m_mac->id == kSshMacNone)
        return true;
    unsigned char mac[64];
    if (!computeMac(m_packet.getData(), m_packet.getSize(), mac))
        return fail(0, "Failed to compute the packet MAC.", log);
    if (!zandrel::crypto::constantTimeEqual(mac, bytes + body, m_mac->macLen))
        return fail(kSshDisconnectMacError, "MAC of the received packet is invalid.", log);
    return true;
}

bool SshPacketOpener::finish(const unsigned char *bytes, uint32_t n, DataBuffer &payload, LogBase &log)
{
    payload.clearData();
    m_failureReason = 0;
    if (n != m_remaining || (n && !bytes) || m_packet.isEmpty())
        return fail(kSshDisconnectProtocolError, "Did not receive SSH packet correctly.", log);
    m_remaining = 0;
    if (!authenticate(bytes, n - macLength(), log))
        return false;
    ++m_sequence;
    const unsigned char *p = m_packet.getData();
    const uint32_t padding = p[4];
    if (padding < 4 || padding >= m_packetLength)
        return fail(kSshDisconnectProtocolError, "Invalid SSH packet padding length.", log);
    const uint32_t size = m_packetLength - padding - 1;
    const bool ok = m_compression != kSshCompressNone ? decompressPayload(p + 5, size, payload, log) : payload.append(p + 5, size);
    m_packet.secureClear();
    return ok;
}

bool SshPacketOpener::decompressPacketPayload(const DataBuffer &packetBody, DataBuffer &payload, LogBase &log)
{
    const uint32_t padding = packetBody.byteAt(0);
    if (packetBody.isEmpty() || packetBody.getSize() < padding + 1u)
        return false;
    const uint32_t size = packetBody.getSize() - padding - 1;
    if (size == 0)
        return true;
    const unsigned char *p = packetBody.getData() + 1;
    return m_compression != kSshCompressNone ? decompressPayload(p, size, payload, log) : payload.append(p, size);
}

bool SshPacketOpener::decryptPacketRemainder(const DataBuffer &received, DataBuffer &out, LogBase &log)
{
    if (m_cipher->id == kSshCipherNone)
        return true;
    const uint32_t kept = firstBlockSize() - 4;
    if (received.getSize() < kept || !hasCipher())
        return false;
    if (!out.append(received.getData(), kept))
        return false;
    const uint32_t rest = received.getSize() - kept;
    return rest == 0 || runCipher(received.getData() + kept, rest, out, log);
}

// Fed in small pieces so that no packet inflates far past the limit.
bool SshPacketOpener::decompressPayload(const unsigned char *bytes, uint32_t n, DataBuffer &payload, LogBase &log)
{
    constexpr uint32_t kPiece = 256;
    for (uint32_t done = 0; done < n;) {
        const uint32_t piece = n - done < kPiece ? n - done : kPiece;
        const bool ok = m_startStream ? m_zlib.beginDecompress(true, bytes + done, piece, payload, log, nullptr)
                                      : m_zlib.moreDecompress(bytes + done, piece, payload, log, nullptr);
        if (!ok)
            return fail(kSshDisconnectProtocolError,
                        m_startStream ? "Failed to begin zlib decompression." : "Failed to continue zlib decompression.",
                        log);
        m_startStream = false;
        done += piece;
        if (payload.getSize() > kMaxInflatedPayload) {
            payload.clearData();
            return fail(kSshDisconnectProtocolError, "Inflated SSH payload is too large.", log);
        }
    }
    return true;
}
