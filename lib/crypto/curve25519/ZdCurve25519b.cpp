#include "crypto/curve25519/ZdCurve25519b.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"
#include "crypto/curve25519/Fe25519.h"
#include "crypto/curve25519/Fe25519Adx.h"

using namespace fe25519;

namespace {

// RFC 7748 5: clear the three low bits and the top bit, set bit 254.
void clamp(unsigned char *k)
{
    k[0] &= 248;
    k[31] &= 127;
    k[31] |= 64;
}

// The Montgomery ladder of RFC 7748 5, with constant-time swaps, on either
// representation of the field (its operations found beside the element type).
template <class F> void ladder(const unsigned char *k, const unsigned char *u32, unsigned char *out32)
{
    F x1, x2{}, z2{}, x3, z3{};
    x2.v[0] = z3.v[0] = 1;
    fromBytes(x1, u32);
    x3 = x1;
    u64 swap = 0;
    for (int t = 254; t >= 0; --t) {
        const u64 bit = (k[t >> 3] >> (t & 7)) & 1;
        swap ^= bit;
        cswap(x2, x3, swap);
        cswap(z2, z3, swap);
        swap = bit;
        F A, AA, B, BB, E, C, D, DA, CB, t0, t1;
        // The sums feed only products, which take them uncarried. Products
        // that do not wait on each other come in pairs, so that their carry
        // chains overlap.
        addLoose(A, x2, z2);
        sub(B, x2, z2);
        addLoose(C, x3, z3);
        sub(D, x3, z3);
        sqr(AA, A);
        sqr(BB, B);
        mul(DA, D, A);
        mul(CB, C, B);
        sub(E, AA, BB);
        mul(x2, AA, BB);
        mulSmall(t0, E, 121665);
        addLoose(t1, DA, CB);
        sub(CB, DA, CB);
        addLoose(t0, AA, t0);
        sqr(x3, t1);
        sqr(CB, CB);
        mul(z2, E, t0);
        mul(z3, x1, CB);
    }
    cswap(x2, x3, swap);
    cswap(z2, z3, swap);
    invert(z2, z2);
    mul(x2, x2, z2);
    toBytes(out32, x2);
}

} // namespace

void _zdCurve25519b::scalarMult(const unsigned char *scalar32, const unsigned char *u32, unsigned char *out32)
{
    unsigned char k[32];
    std::memcpy(k, scalar32, 32);
    clamp(k);
#if defined(__x86_64__)
    if (zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx))
        ladder<fe25519adx::Fe>(k, u32, out32);
    else
#endif
        ladder<Fe>(k, u32, out32);
    zandrel::crypto::secureZero(k, sizeof(k));
}

bool _zdCurve25519b::genKeyPair(const unsigned char *random32, unsigned char *pub32, unsigned char *priv32)
{
    if (!random32 || !pub32 || !priv32)
        return false;
    static const unsigned char kBase[32] = {9};
    std::memcpy(priv32, random32, 32);
    clamp(priv32);
    scalarMult(priv32, kBase, pub32);
    return true;
}

bool _zdCurve25519b::sharedSecret(const unsigned char *priv32, const unsigned char *peerPub32, unsigned char *out32,
                                  LogBase &log)
{
    if (!priv32 || !peerPub32 || !out32) {
        log.logError("Null input to X25519.");
        return false;
    }
    scalarMult(priv32, peerPub32, out32);
    unsigned char acc = 0;
    for (int i = 0; i < 32; ++i)
        acc |= out32[i];
    if (acc == 0) {
        log.logError("The X25519 shared secret is all zero.");
        return false;
    }
    return true;
}
