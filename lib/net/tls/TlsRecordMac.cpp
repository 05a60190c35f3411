/*
 * Computes the MAC that sealing and opening share, and splits a received header into its fields.
 * The version's minor number picks the SSL 3.0 construction or HMAC, and both take the secret,
 * hash and current sequence number from TlsSecurityParams. The MAC must therefore be computed
 * before the sequence number advances.
 */
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"

namespace {

// The SSL 3.0 MAC: H(secret ‖ pad2 ‖ H(secret ‖ pad1 ‖ seq ‖ type ‖ length ‖ data)).
uint32_t ssl3Mac(TlsSecurityParams &p, int32_t type, const unsigned char *data, uint32_t len, unsigned char *out)
{
    const int id = p.m_suite.macHash;
    if (id != kHashMd5 && id != kHashSha1)
        return 0;
    // SSL 3.0 uses 48 pad bytes with MD5 and 40 with SHA-1. The arrays below have room for 48, and
    // padLen limits what is hashed.
    const uint32_t hLen = id == kHashMd5 ? 16 : 20, padLen = id == kHashMd5 ? 48 : 40;
    if (p.m_macSecret.getSize() < hLen)
        return 0;
    unsigned char pad1[48], pad2[48], head[3], inner[20];
    std::memset(pad1, 0x36, sizeof pad1);
    std::memset(pad2, 0x5C, sizeof pad2);
    // Unlike the HMAC input, this has no version bytes. A length of 300 gives 1 and 44.
    head[0] = uint8_t(type);
    head[1] = uint8_t(len >> 8);
    head[2] = uint8_t(len);
    const unsigned char *in[5] = {p.m_macSecret.getData(), pad1, p.m_seqNum, head, data};
    const uint32_t inLen[5] = {hLen, padLen, 8, 3, len};
    _zdHash::hashPieces(in, inLen, 5, id, inner);
    const unsigned char *outer[3] = {p.m_macSecret.getData(), pad2, inner};
    const uint32_t outerLen[3] = {hLen, padLen, hLen};
    _zdHash::hashPieces(outer, outerLen, 3, id, out);
    return hLen;
}

} // namespace

uint32_t TlsRecordProtection::computeRecordMac(TlsSecurityParams &p, int32_t type, int32_t major, int32_t minor,
                                               const unsigned char *data, uint32_t len, unsigned char *out)
{
    if (!out || (!data && len))
        return 0;
    if (minor == 0)
        return ssl3Mac(p, type, data, len, out);
    const int id = p.m_suite.macHash;
    uint32_t keyLen;
    switch (id) {
    case kHashSha1: keyLen = 20; break;
    case kHashSha256: keyLen = 32; break;
    // SHA-384 takes the secret at whatever size it has, so the size check below cannot refuse it.
    case kHashSha384: keyLen = p.m_macSecret.getSize(); break;
    case kHashMd5: keyLen = 16; break;
    default: return 0;
    }
    if (p.m_macSecret.getSize() < keyLen)
        return 0;
    unsigned char head[5] = {uint8_t(type), uint8_t(major), uint8_t(minor), uint8_t(len >> 8), uint8_t(len)};
    const unsigned char *pieces[3] = {p.m_seqNum, head, data};
    const uint32_t lengths[3] = {8, 5, len};
    if (!Hmac::hmacPieces(pieces, lengths, 3, p.m_macSecret.getData(), int(keyLen), id, out))
        return 0;
    return _zdHash::hashLen(id);
}

bool TlsRecordProtection::parseHeader(const unsigned char *b, TlsRecordHeader &h, int32_t &alert, LogBase &log)
{
    h.type = b[0];
    h.major = b[1];
    h.minor = b[2];
    // The top bit of the length is not part of it.
    h.length = (uint32_t(b[3] & 0x7F) << 8) | b[4];
    alert = kTlsAlertNone;
    // The 15-bit length can say up to 32767, but the limit is 16384 + 2048 = 18432. The header
    // fields are filled in even when the record is refused.
    if (h.length <= kTlsMaxCiphertext)
        return true;
    log.logError("TLS record is longer than any protected fragment can be.");
    log.logDataLong("recordLength", int32_t(h.length));
    alert = kTlsAlertRecordOverflow;
    return false;
}
