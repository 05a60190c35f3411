// The protection of one direction of the binary packet layer: cipher with
// its running state, MAC key, zlib stream and sequence number. The sealer
// and the opener build on it.
#pragma once

#include <cstdint>

#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "crypto/cipher/CryptContext.h"
#include "crypto/cipher/SymSettings.h"
#include "net/ssh/SshAlgorithms.h"
#include "net/ssh/SshChachaPoly.h"

class LogBase;
class _zdCrypt;

// Compression codes of a direction.
enum : uint32_t { kSshCompressNone = 0, kSshCompressZlib = 1, kSshCompressZlibOpenssh = 2 };

class SshPacketDirection {
public:
    // The largest packet_length read, and the largest inflated payload of one packet.
    static constexpr uint32_t kMaxPacketLength = 36864;
    static constexpr uint32_t kMaxInflatedPayload = 256 * 1024;

    explicit SshPacketDirection(bool outgoing) : m_outgoing(outgoing) {}
    virtual ~SshPacketDirection();
    SshPacketDirection(const SshPacketDirection &) = delete;
    SshPacketDirection &operator=(const SshPacketDirection &) = delete;

    // Puts the agreed cipher and MAC in force with their keys; false, logged,
    // when a cipher cannot be made or keyed or a key is too short. The
    // direction then carries no cipher at all, so nothing more passes.
    bool install(uint32_t cipherId, uint32_t macId, const DataBuffer &iv, const DataBuffer &key,
                 const DataBuffer &macKey, LogBase &log);
    // Any compression set opens a new zlib stream with the next packet.
    void setCompression(uint32_t code);

    uint32_t cipherId() const { return m_cipher->id; }
    uint32_t macId() const { return m_mac->id; }
    // Bytes after the packet: the Poly1305 tag for chacha20-poly1305, else the HMAC.
    uint32_t macLength() const;
    uint32_t compression() const { return m_compression; }
    uint32_t sequence() const { return m_sequence; }
    // The strict key exchange numbers the packets after each NEWKEYS from 0.
    void resetSequence() { m_sequence = 0; }
    bool usable() const { return m_usable; }
    const SshCipherInfo &cipherInfo() const { return *m_cipher; }
    const SshMacInfo &macInfo() const { return *m_mac; }

protected:
    bool isChacha() const { return m_cipher->id == kSshChachaPoly; }
    bool hasCipher() const { return m_crypt != nullptr; }
    // HMAC(key, uint32 seq || packet), the full hash length, into out (64 bytes of room).
    bool computeMac(const unsigned char *packet, uint32_t n, unsigned char *out) const;
    bool runCipher(const unsigned char *bytes, uint32_t n, DataBuffer &out, LogBase &log);
    void dropCipher();

    bool m_outgoing;
    bool m_usable = true;
    const SshCipherInfo *m_cipher = SshAlgorithms::cipher(kSshCipherNone);
    const SshMacInfo *m_mac = SshAlgorithms::mac(kSshMacNone);
    _zdCrypt *m_crypt = nullptr;
    _zdSymSettings m_settings;
    _zdCryptContext m_context;
    SshChachaPolyContext m_chacha;
    DataBuffer m_macKey;
    uint32_t m_sequence = 0;
    uint32_t m_compression = kSshCompressNone;
    bool m_startStream = true;
    ZandrelDeflate m_zlib;
};
