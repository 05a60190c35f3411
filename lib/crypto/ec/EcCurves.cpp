// The constants of the named curves (SEC 2 v2) and their shared instances.
#include "crypto/ec/EcGroupImpl.h"

#include "core/platform/CpuFeatures.h"
#include "crypto/ec/P256Field.h"

namespace ecc {

// Works from the last digit back, so a short string is padded with leading zero bytes: "7" with
// len 32 leaves out[31] = 7 and the rest zero. Digits beyond 2 * len are dropped from the front
// without an error. The string must hold hex digits only, without a prefix or spaces, as no
// character is checked.
void hexToBytes(const char *hex, unsigned char *out, uint32_t len)
{
    uint32_t digits = 0;
    while (hex[digits])
        ++digits;
    // The nibbles are ORed in below, so every byte has to start at zero.
    for (uint32_t i = 0; i < len; ++i)
        out[i] = 0;
    // Right-aligned: the last hex digit is the lowest nibble of out[len-1].
    for (uint32_t i = 0; i < digits && i < 2 * len; ++i) {
        const char c = hex[digits - 1 - i];
        // Setting bit 0x20 folds upper case to lower: 'F' and 'f' both give 15.
        const unsigned v = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        out[len - 1 - i / 2] |= (unsigned char)(v << (4 * (i % 2)));
    }
}

} // namespace ecc

namespace {

// The initialisers are positional, in the order p, a, b, gx, gy, n. Here a is p - 3, which the
// EcGroupImpl constructor detects to select its shorter formulas.
const ecc::CurveParams kParamsP256 = {
    "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
    "ffffffff00000001000000000000000000000000fffffffffffffffffffffffc",
    "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b",
    "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296",
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5",
    "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551",
    32};

const ecc::CurveParams kParamsP384 = {
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff",
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000fffffffc",
    "b3312fa7e23ee7e4988e056be3f82d19181d9c6efe8141120314088f5013875ac656398d8a2ed19d2a85c8edd3ec2aef",
    "aa87ca22be8b05378eb1c71ef320ad746e1d3b628ba79b9859f741e082542a385502f25dbf55296c3a545e3872760ab7",
    "3617de4a96262c6f5d9e98bf9292dc29f8f41dbd289a147ce9da3113b5f0b8c00a60b1ce1d7e819d7a431d7c90ea0e5f",
    "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52973",
    48};

// 521 bits round up to 66 bytes, the size kMaxBytes allows for; a longer curve would overrun
// m_order.
const ecc::CurveParams kParamsP521 = {
    "01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffff",
    "01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "fffffffffffffffffc",
    "0051953eb9618e1c9a1f929a21a0b68540eea2da725b99b315f3b8b489918ef109e156193951ec7e937b1652c0bd3bb1bf073573df883d2c"
    "34f1ef451fd46b503f00",
    "00c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3dbaa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a"
    "429bf97e7e31c2e5bd66",
    "011839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e662c97ee72995ef42640c550b9013fad0761353c7086a272"
    "c24088be94769fd16650",
    "01fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa51868783bf2f966b7fcc0148f709a5d03bb5c9b8899c47"
    "aebb6fb71e91386409",
    66};

// With a = 0 the constructor picks kAZero, and dbl falls back on the addition formula.
const ecc::CurveParams kParamsSecp256k1 = {
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
    "0",
    "7",
    "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798",
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8",
    "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
    32};

} // namespace

// The instances belong to this function and callers must not delete them. The first call for a
// curve pays for its tables: P-256 has (256 + 5) / 5 = 52 windows of 16 entries, 832 affine points
// in the comb.
const EcGroup *EcGroup::forCurve(int id)
{
    // Built once, on first use (thread-safe statics).
    switch (id) {
    case kP256: {
        using zandrel::crypto::cpuHas;
        if (cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx)) {
            // The P-256 field fits only the coordinates; scalars are reduced mod n, a different
            // prime, and so need a general Montgomery field.
            static const ecc::EcGroupImpl<4, ecc::P256FieldAdx, ecc::MontField<4, true>> adx(kParamsP256);
            return &adx;
        }
        static const ecc::EcGroupImpl<4, ecc::P256Field> g(kParamsP256);
        return &g;
    }
    case kP384: {
        static const ecc::EcGroupImpl<6> g(kParamsP384);
        return &g;
    }
    case kP521: {
        // Nine limbs give 576 bits; eight would stop at 512, short of 521.
        static const ecc::EcGroupImpl<9> g(kParamsP521);
        return &g;
    }
    case kSecp256k1: {
        if (zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx)) {
            static const ecc::EcGroupImpl<4, ecc::MontField<4, true>, ecc::MontField<4, true>> adx(kParamsSecp256k1);
            return &adx;
        }
        static const ecc::EcGroupImpl<4> g(kParamsSecp256k1);
        return &g;
    }
    default:
        return nullptr;
    }
}
