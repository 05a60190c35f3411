/*
 * Creates, loads and exports elliptic-curve keys and runs ECDH and ECDSA with them. A key is
 * filled by generating it, from a public point or from a private scalar; each way starts with
 * clear() and ends with coordinates that were computed here or checked against the curve. The
 * operations then take the group from m_curve, turn the stored number into fixed-width bytes
 * through scalarBytes() and leave the arithmetic to EcGroup. Private operations depend on
 * m_isPrivate, which is set only once the scalar is in place.
 */
#include "crypto/ec/ZdEccKey.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/SignatureDer.h"
#include "crypto/dsa/SignatureNonce.h"
#include "crypto/rng/ZandrelRand.h"

namespace {

// Wipes a stack buffer of secret bytes when it goes out of scope.
struct SecretBytes {
    // Sized for the largest curve; on a smaller one only the first byteLen() bytes are used, but
    // the whole array is wiped.
    unsigned char b[EcGroup::kMaxBytes] = {};
    ~SecretBytes() { zandrel::crypto::secureZero(b, sizeof(b)); }
};

// Right-aligns a magnitude into len bytes; false when it is longer.
bool padInto(const DataBuffer &v, uint32_t len, unsigned char *out)
{
    if (v.getSize() > len)
        return false;
    // A 31-byte value for a 32-byte field becomes one zero byte and then the value; an empty value
    // becomes all zeros.
    std::memset(out, 0, len - v.getSize());
    if (v.getSize())
        std::memcpy(out + (len - v.getSize()), v.getData(), v.getSize());
    return true;
}

} // namespace

void _zdEccKey::clear()
{
    m_isPrivate = false;
    m_curve.clear();
    m_pub.clear();
    m_k.zero();
}

bool _zdEccKey::copyFrom(const _zdEccKey &other)
{
    if (this == &other)
        return true;
    m_isPrivate = other.m_isPrivate;
    m_curve.copyFrom(other.m_curve);
    m_pub = other.m_pub;
    return ZandrelMp::copy(other.m_k, m_k) == MP_OKAY;
}

// Writes byteLen() bytes, so out needs that much room. The padding is needed because the group
// takes scalars of fixed width, while a number with a small top part has fewer significant bytes.
bool _zdEccKey::scalarBytes(unsigned char *out) const
{
    DataBuffer tmp;
    tmp.setSecure(true);
    if (!ZandrelMp::toUnsignedBinPadded(m_k, m_curve.byteLen(), tmp))
        return false;
    std::memcpy(out, tmp.getData(), m_curve.byteLen());
    return true;
}

bool _zdEccKey::generateNewKey_ecc(const char *curveName, _zdPrng *, LogBase &log)
{
    LogContextExitor ctx(log, "generateNewKey_ecc");
    clear();
    if (!m_curve.loadCurveByName(curveName, log))
        return false;
    const EcGroup *g = m_curve.group();
    const uint32_t len = g->byteLen();
    const uint32_t topBits = g->orderBits() % 8;
    SecretBytes d;
    // Rejection sampling: uniform in [1, n-1].
    for (int tries = 0; tries < 1000; ++tries) {
        if (!ZandrelRand::genRandomRaw(len, d.b)) {
            log.logError("Failed to generate random bytes.");
            return false;
        }
        // Clears the bits above the order's length. For P-521 the order has 521 bits and 521 % 8
        // is 1, so the mask is 1 and the first of 66 bytes becomes 0 or 1; without it only about
        // one draw in 128 would be in range. For a 256-bit order topBits is 0 and nothing is
        // masked.
        if (topBits)
            d.b[0] &= (unsigned char)((1u << topBits) - 1);
        if (!g->isValidScalar(d.b))
            continue;
        unsigned char x[EcGroup::kMaxBytes], y[EcGroup::kMaxBytes];
        // Only an out-of-range draw is retried. A failure here leaves the loop for the common
        // exit, which clears the key.
        if (!g->baseMult(d.b, x, y) || !ZandrelMp::readUnsignedBin(m_k, d.b, len))
            break;
        m_pub.setCoordinates(x, y, len);
        m_isPrivate = true;
        return true;
    }
    log.logError("Failed to generate an EC key.");
    clear();
    return false;
}

bool _zdEccKey::loadSshPubKey(const char *curveName, const DataBuffer &point, LogBase &log)
{
    clear();
    if (!m_curve.loadCurveByName(curveName, log) ||
        !m_pub.loadEccPoint(m_curve, point.getData(), point.getSize(), log)) {
        clear();
        return false;
    }
    return true;
}

bool _zdEccKey::loadPrivate(const _zdEccCurve &curve, const DataBuffer &scalar, const DataBuffer &point, LogBase &log)
{
    // The arguments are read after this, so curve must not be the curve() of this same key.
    clear();
    const EcGroup *g = curve.group();
    if (!g) {
        log.logError("No curve for the EC private key.");
        return false;
    }
    const uint32_t len = g->byteLen();
    SecretBytes d;
    unsigned char x[EcGroup::kMaxBytes], y[EcGroup::kMaxBytes];
    DataBuffer trimmed;
    trimmed.setSecure(true);
    const unsigned char *s = scalar.getData();
    uint32_t n = scalar.getSize();
    // Drops leading zeros so that a scalar with a sign byte fits: 00 and 32 more bytes is 33 bytes
    // long, which padInto() would refuse for P-256. An all-zero scalar shrinks to nothing, is
    // padded back to zeros and fails isValidScalar().
    while (n > 0 && *s == 0) {
        ++s;
        --n;
    }
    trimmed.append(s, n);
    if (!padInto(trimmed, len, d.b) || !g->isValidScalar(d.b) || !g->baseMult(d.b, x, y)) {
        log.logError("Invalid EC private key.");
        return false;
    }
    m_curve.copyFrom(curve);
    if (point.getSize()) {
        // Compares decoded coordinates and not the encoded bytes, so a compressed point matches as
        // well as an uncompressed one.
        if (!m_pub.loadEccPoint(curve, point.getData(), point.getSize(), log) ||
            std::memcmp(m_pub.x(), x, len) != 0 || std::memcmp(m_pub.y(), y, len) != 0) {
            log.logError("The EC public key does not match the private key.");
            clear();
            return false;
        }
    }
    m_pub.setCoordinates(x, y, len);
    if (!ZandrelMp::readUnsignedBin(m_k, d.b, len)) {
        clear();
        return false;
    }
    m_isPrivate = true;
    return true;
}

bool _zdEccKey::exportPublicPoint(DataBuffer &out, LogBase &log) const
{
    return m_pub.exportEccPoint(m_curve.byteLen(), out, log);
}

bool _zdEccKey::exportPrivateScalar(DataBuffer &out, LogBase &log) const
{
    if (!m_isPrivate) {
        log.logError("No private key.");
        return false;
    }
    out.setSecure(true);
    return ZandrelMp::toUnsignedBinPadded(m_k, m_curve.byteLen(), out);
}

bool _zdEccKey::sharedSecret(const _zdEccKey &peer, DataBuffer &out, LogBase &log) const
{
    const EcGroup *g = m_curve.group();
    if (!m_isPrivate || !g) {
        log.logError("ECDH needs a private key.");
        return false;
    }
    // The peer's coordinates are used as they are below, since loading or deriving them already
    // tied them to the peer's curve; equal ids make that curve this one.
    if (peer.m_curve.curveId() != m_curve.curveId() || !peer.m_pub.isSet()) {
        log.logError("The peer key is not on the same curve.");
        return false;
    }
    SecretBytes d, x;
    unsigned char y[EcGroup::kMaxBytes];
    if (!scalarBytes(d.b))
        return false;
    if (!g->scalarMult(d.b, peer.m_pub.x(), peer.m_pub.y(), x.b, y)) {
        log.logError("The ECDH result is the point at infinity.");
        return false;
    }
    out.setSecure(true);
    // Leading zeros of X are kept, so the secret has the full curve size, such as 66 bytes for
    // P-521.
    return out.append(x.b, g->byteLen());
}

bool _zdEccKey::eccVerifyHash(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                              bool &verified, LogBase &log) const
{
    verified = false;
    const EcGroup *g = m_curve.group();
    if (!g || !m_pub.isSet() || !sig || !hash) {
        log.logError("No EC public key or no signature.");
        return false;
    }
    const uint32_t len = g->byteLen();
    unsigned char r[EcGroup::kMaxBytes], s[EcGroup::kMaxBytes], z[EcGroup::kMaxBytes];
    // 0x30 is the DER SEQUENCE tag. A DER signature with short integers can be exactly 2 * len
    // bytes long, so length alone does not settle the format; when the first byte is 0x30, DER is
    // tried first.
    if (sigLen == 2 * len && sig[0] != 0x30) {
        std::memcpy(r, sig, len);
        std::memcpy(s, sig + len, len);
    } else {
        DataBuffer rb, sb;
        if (!SignatureDer::decode(sig, sigLen, rb, sb)) {
            // Some writers send a raw r || s that happens to start with 0x30.
            if (sigLen != 2 * len) {
                log.logError("Failed to unpack ASN.1 DSA/ECC signature.");
                return false;
            }
            std::memcpy(r, sig, len);
            std::memcpy(s, sig + len, len);
        } else if (!padInto(rb, len, r) || !padInto(sb, len, s)) {
            log.logInfo("Signature value too large.");
            // An integer wider than the curve cannot be a valid r or s, so this counts as a
            // finished check with verified left false, not as an error.
            return true;
        }
    }
    // Must be the same conversion as in eccSignHash(), or signatures made there would not verify
    // here.
    SignatureNonce::bitsToInt(hash, hashLen, len, g->orderBits(), z);
    verified = g->ecdsaVerify(m_pub.x(), m_pub.y(), z, r, s);
    return true;
}

bool _zdEccKey::eccSignHash(const unsigned char *hash, uint32_t hashLen, _zdPrng *, bool asDer, DataBuffer &out,
                            LogBase &log) const
{
    const EcGroup *g = m_curve.group();
    if (!m_isPrivate || !g || !hash) {
        log.logError("No EC private key.");
        return false;
    }
    const uint32_t len = g->byteLen();
    SecretBytes d, k;
    unsigned char z[EcGroup::kMaxBytes], r[EcGroup::kMaxBytes], s[EcGroup::kMaxBytes];
    if (!scalarBytes(d.b))
        return false;
    SignatureNonce::bitsToInt(hash, hashLen, len, g->orderBits(), z);
    for (int tries = 0; tries < 100; ++tries) {
        if (!SignatureNonce::generate(g->orderBytes(), len, g->orderBits(), d.b, hash, hashLen, k.b, log))
            return false;
        // No signature came out for this nonce, so the next round draws a new one.
        if (!g->ecdsaSign(d.b, k.b, z, r, s))
            continue;
        if (asDer)
            return SignatureDer::encode(r, len, s, len, out);
        return out.append(r, len) && out.append(s, len);
    }
    log.logError("Failed to create an ECDSA signature.");
    return false;
}
