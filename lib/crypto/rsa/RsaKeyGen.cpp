// RSA key generation and completion of a key from its primes.
#include "crypto/rsa/Rsa2.h"

#include <vector>

#include "core/log/LogBase.h"
#include "crypto/bignum/MpNat.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/RsaKey.h"

namespace {

// Miller-Rabin rounds for an error below 2^-100 at these sizes (FIPS 186-5 B.3, table B.1).
int primeRounds(uint32_t bits) { return bits >= 1536 ? 4 : bits >= 1024 ? 5 : 8; }

// A random prime of exactly bits bits (the top two bits set, so that p*q has
// 2*bits bits), with gcd(p - 1, e) = 1.
bool randomPrime(uint32_t bits, const mp_int &e, mp_int &p, LogBase &log)
{
    const uint32_t n = (bits + 7) / 8;
    std::vector<unsigned char, mpnat::WipingAllocator<unsigned char>> bytes(n);
    mp_int pMinus1, g;
    for (uint32_t attempt = 0; attempt < 40 * bits; ++attempt) {
        if (!ZandrelRand::genRandomRaw(n, bytes.data())) {
            log.logError("Failed to generate random bytes.");
            return false;
        }
        const uint32_t topBits = bits % 8 ? bits % 8 : 8;
        bytes[0] &= uint8_t(0xFF >> (8 - topBits));
        // Bits bits-1 and bits-2: they may fall into the second byte when topBits is 1.
        bytes[0] |= uint8_t(1u << (topBits - 1));
        if (topBits >= 2)
            bytes[0] |= uint8_t(1u << (topBits - 2));
        else
            bytes[1] |= 0x80;
        bytes[n - 1] |= 1;
        if (!ZandrelMp::readUnsignedBin(p, bytes.data(), n))
            return false;
        if (ZandrelMp::subDigit(p, 1, pMinus1) != MP_OKAY || ZandrelMp::gcd(pMinus1, e, g) != MP_OKAY)
            return false;
        if (ZandrelMp::compareDigit(g, 1) != 0)
            continue;
        if (ZandrelMp::isProbablePrime(p, primeRounds(bits)))
            return true;
    }
    log.logError("No prime found.");
    return false;
}

} // namespace

bool Rsa2::completePrivateKey(const mp_int &p, const mp_int &q, uint32_t e, const mp_int &d, const mp_int &qInv,
                              rsa_key &key)
{
    mp_int pm1, qm1;
    key.clear();
    bool ok = ZandrelMp::setInt(key.e, e) && ZandrelMp::copy(d, key.d) == MP_OKAY &&
              ZandrelMp::copy(p, key.p) == MP_OKAY && ZandrelMp::copy(q, key.q) == MP_OKAY &&
              ZandrelMp::copy(qInv, key.qInv) == MP_OKAY && ZandrelMp::mul(p, q, key.N) == MP_OKAY &&
              ZandrelMp::subDigit(p, 1, pm1) == MP_OKAY && ZandrelMp::subDigit(q, 1, qm1) == MP_OKAY &&
              ZandrelMp::mod(d, pm1, key.dP) == MP_OKAY && ZandrelMp::mod(d, qm1, key.dQ) == MP_OKAY;
    key.m_isPrivate = ok;
    return true;
}

bool Rsa2::recoverPrimes(const mp_int &n, const mp_int &e, const mp_int &d, mp_int &p, mp_int &q)
{
    // d e - 1 = 2^s t with t odd; for most g some g^(2^i t) is a square root of 1 other than
    // 1 and n - 1, and x - 1 then shares a prime with n.
    mp_int de, t, half, two, nm1, g, x, y, xm1, rem;
    if (!ZandrelMp::setInt(two, 2) || ZandrelMp::mul(d, e, de) != MP_OKAY || ZandrelMp::subDigit(de, 1, t) != MP_OKAY ||
        ZandrelMp::isZero(t) || ZandrelMp::isOdd(t) || ZandrelMp::subDigit(n, 1, nm1) != MP_OKAY ||
        !ZandrelMp::isOdd(n))
        return false;
    int s = 0;
    while (!ZandrelMp::isOdd(t)) {
        if (ZandrelMp::divmod(t, two, &half, nullptr) != MP_OKAY)
            return false;
        t.exchange(half);
        ++s;
    }
    static const uint32_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73};
    for (uint32_t base : kBases) {
        if (!ZandrelMp::setInt(g, base) || ZandrelMp::exptmodSecret(g, t, n, x) != MP_OKAY)
            return false;
        for (int i = 0; i < s && ZandrelMp::compareDigit(x, 1) != 0 && ZandrelMp::compare(x, nm1) != 0; ++i) {
            if (ZandrelMp::mulmod(x, x, n, y) != MP_OKAY)
                return false;
            if (ZandrelMp::compareDigit(y, 1) == 0) {
                if (ZandrelMp::subDigit(x, 1, xm1) != MP_OKAY || ZandrelMp::gcd(xm1, n, p) != MP_OKAY ||
                    ZandrelMp::divmod(n, p, &q, &rem) != MP_OKAY || !ZandrelMp::isZero(rem) ||
                    ZandrelMp::compareDigit(p, 1) <= 0 || ZandrelMp::compareDigit(q, 1) <= 0)
                    return false;
                if (ZandrelMp::compare(p, q) < 0)
                    p.exchange(q);
                return true;
            }
            x.exchange(y);
        }
    }
    return false;
}

bool Rsa2::generateKey(uint32_t bits, uint32_t e, rsa_key &key, LogBase &log)
{
    LogContextExitor ctx(log, "generateRsaKey");
    if (bits < 512 || bits > 16384 || e < 3 || !(e & 1)) {
        log.logError("Invalid RSA key size or public exponent.");
        log.logDataLong("numBits", int32_t(bits));
        return false;
    }
    mp_int pe, p, q, pm1, qm1, phi, g, lambda, d, qInv, diff;
    ZandrelMp::setInt(pe, e);
    const uint32_t pBits = (bits + 1) / 2, qBits = bits - pBits;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!randomPrime(pBits, pe, p, log) || !randomPrime(qBits, pe, q, log))
            return false;
        // |p - q| must not be small (FIPS 186-5 B.3.3: more than 2^(bits/2 - 100)).
        if (ZandrelMp::sub(p, q, diff) != MP_OKAY)
            return false;
        diff.sign = 0;
        if (ZandrelMp::countBits(diff) <= int(bits / 2) - 100)
            continue;
        if (ZandrelMp::compare(p, q) < 0)
            p.exchange(q);
        // d = e^-1 mod lcm(p - 1, q - 1)
        if (ZandrelMp::subDigit(p, 1, pm1) != MP_OKAY || ZandrelMp::subDigit(q, 1, qm1) != MP_OKAY ||
            ZandrelMp::mul(pm1, qm1, phi) != MP_OKAY || ZandrelMp::gcd(pm1, qm1, g) != MP_OKAY ||
            ZandrelMp::divmod(phi, g, &lambda, nullptr) != MP_OKAY ||
            ZandrelMp::invmod(pe, lambda, d) != MP_OKAY || ZandrelMp::invmod(q, p, qInv) != MP_OKAY)
            continue;
        // d must exceed 2^(bits/2) (FIPS 186-5 B.3.1).
        if (ZandrelMp::countBits(d) <= int(bits / 2))
            continue;
        completePrivateKey(p, q, e, d, qInv, key);
        if (uint32_t(ZandrelMp::countBits(key.N)) != bits)
            continue;
        return key.isPrivate();
    }
    log.logError("RSA key generation failed.");
    return false;
}
