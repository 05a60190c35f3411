/*
 * Runs a finite-field Diffie-Hellman exchange: a group is set first, create_E then draws the
 * private exponent and computes the public value, and computeSharedSecret raises the peer's value
 * to that same exponent. Both ways of choosing a group end in setGroup, which resets the exponent,
 * the public value and the shared secret, so values of two groups do not mix. Both powers run
 * through powSecretBits over the bit count that create_E stored in m_xBits.
 */
#include "crypto/dh/ZandrelDh.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/MpMont.h"
#include "crypto/bignum/MpNat.h"
#include "crypto/bignum/ZandrelMp.h"

namespace {

const char kGroup2[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B"
    "302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE6"
    "49286651ECE65381FFFFFFFFFFFFFFFF";

const char kGroup14[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B"
    "302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE6"
    "49286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D"
    "670C354E4ABC9804F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF";

constexpr uint32_t kMinPrimeBits = 512;
constexpr uint32_t kMaxExponentBits = 60000;

// out = base^x mod p over a fixed expBits exponent bits, in constant time:
// a short private exponent costs a short power, and its value leaves no trace.
bool powSecretBits(const mp_int &base, const mp_int &x, uint32_t expBits, const mp_int &p, mp_int &out)
{
    // Running out of memory in the mpnat work becomes a plain false here, so callers have one kind
    // of failure to handle.
    try {
        mpnat::Nat n, e, b, r;
        mpnat::fromMp(n, p);
        mpnat::fromMp(e, x);
        mpnat::fromMp(b, base);
        mpnat::MontContext ctx;
        if (!ctx.init(n))
            return false;
        // The bound sets the count, not the value of x: with a bound of 256, an x of 250 bits
        // still costs 256 steps. Taking the larger of the two keeps the top bits of an exponent
        // that exceeds the bound.
        const size_t bits = expBits > mpnat::bitLength(e) ? expBits : mpnat::bitLength(e);
        mpnat::powSecret(r, b, e, bits, ctx);
        return mpnat::toMp(out, r, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

bool ZandrelDh::setGroup(const mp_int &p, const mp_int &g, bool safePrime)
{
    if (ZandrelMp::copy(p, m_p) != MP_OKAY || ZandrelMp::copy(g, m_g) != MP_OKAY)
        return false;
    m_order.zero();
    // For p = 23 this gives 22, then 11, which is the order of 2 mod 23. Without the flag the
    // order stays zero and create_E falls back to p-1.
    if (safePrime && ZandrelMp::subDigit(p, 1, m_order) == MP_OKAY) {
        mp_int two;
        ZandrelMp::setInt(two, 2);
        ZandrelMp::divmod(m_order, two, &m_order, nullptr);
    }
    // The old exponent belongs to the old group. A zero m_x makes computeSharedSecret refuse until
    // create_E has drawn a new one.
    m_x.zero();
    m_e.zero();
    m_k.zero();
    m_eNum.clear();
    m_kNum.clear();
    return true;
}

bool ZandrelDh::setStandardGroup(int group, LogBase &log)
{
    const char *hex = group == 2 ? kGroup2 : group == 14 ? kGroup14 : nullptr;
    if (!hex) {
        log.logError("Unsupported Diffie-Hellman group.");
        log.logDataLong("group", group);
        return false;
    }
    mp_int p, g;
    return ZandrelMp::readRadix(p, hex, 16) == MP_OKAY && ZandrelMp::setInt(g, 2) && setGroup(p, g, true);
}

bool ZandrelDh::setPG(const ZandrelBignum &p, const ZandrelBignum &g)
{
    mp_int P, G, pm2;
    // Montgomery arithmetic, which the powers use, needs an odd modulus.
    if (!p.toMpInt(P) || !g.toMpInt(G) || !ZandrelMp::isOdd(P) || uint32_t(ZandrelMp::countBits(P)) < kMinPrimeBits ||
        ZandrelMp::subDigit(P, 2, pm2) != MP_OKAY)
        return false;
    // The values 1 and p-1 have order 1 and 2, so their powers take at most two values and would
    // give x no cover.
    if (ZandrelMp::compareDigit(G, 2) < 0 || ZandrelMp::compare(G, pm2) > 0)
        return false;
    return setGroup(P, G, false);
}

bool ZandrelDh::create_E(uint32_t bits, LogBase &log)
{
    if (m_p.used == 0) {
        log.logError("No Diffie-Hellman group.");
        return false;
    }
    if (bits == 0 || bits > kMaxExponentBits) {
        log.logError("Invalid Diffie-Hellman exponent size.");
        log.logDataUint32("bits", bits);
        return false;
    }
    // x in [1, limit - 1], limit = min(2^bits, order or p-1).
    mp_int limit;
    if (m_order.used)
        ZandrelMp::copy(m_order, limit);
    else
        ZandrelMp::subDigit(m_p, 1, limit);
    // A limit with more bits than asked for is at least 2^bits, so replacing it only lowers it.
    // For bits = 10 the lead byte is 1 << 2 = 4 and one zero byte follows: 0x0400 = 1024.
    if (bits < uint32_t(ZandrelMp::countBits(limit))) {
        // 2^bits, shorter than the limit.
        DataBuffer one;
        one.appendChar((unsigned char)(1u << (bits % 8)));
        one.appendCharN(0, bits / 8);
        ZandrelMp::readUnsignedBin(limit, one.getData(), one.getSize());
    }
    mp_int range;
    // The draw starts at 0 and stays below limit - 1; adding 1 moves it to 1..limit - 1, so x is
    // not zero.
    if (ZandrelMp::subDigit(limit, 1, range) != MP_OKAY || ZandrelMp::randomBelow(range, m_x) != MP_OKAY ||
        ZandrelMp::addDigit(m_x, 1, m_x) != MP_OKAY) {
        log.logError("Failed to create the Diffie-Hellman private exponent.");
        return false;
    }
    // Taken from the range and not from m_x, so the count covers the largest possible x and tells
    // nothing about the one drawn. A limit of 1024 gives a range of 1023 and 10 bits.
    m_xBits = uint32_t(ZandrelMp::countBits(range));
    if (!powSecretBits(m_g, m_x, m_xBits, m_p, m_e) || !m_eNum.fromMpInt(m_e)) {
        log.logError("Failed to create the Diffie-Hellman public value.");
        return false;
    }
    return true;
}

bool ZandrelDh::computeSharedSecret(const ZandrelBignum &f)
{
    mp_int F, pm1;
    if (m_x.used == 0 || !f.toMpInt(F) || ZandrelMp::subDigit(m_p, 1, pm1) != MP_OKAY)
        return false;
    // For f = 0, 1 or p-1 the result could only be 0, 1 or p-1, whatever x is.
    if (ZandrelMp::compareDigit(F, 1) <= 0 || ZandrelMp::compare(F, pm1) >= 0)
        return false;
    return powSecretBits(F, m_x, m_xBits, m_p, m_k) && m_kNum.fromMpInt(m_k);
}

bool ZandrelDh::getParams(DataBuffer &p, DataBuffer &g, DataBuffer &e) const
{
    return ZandrelMp::toUnsignedBin(m_p, p) && ZandrelMp::toUnsignedBin(m_g, g) && ZandrelMp::toUnsignedBin(m_e, e);
}
