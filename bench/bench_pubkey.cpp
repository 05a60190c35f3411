// Public-key operations beside OpenSSL's libcrypto: ECDSA, ECDH, X25519,
// Ed25519 verification, DSA verification and DH key agreement; the paired
// forms run both sides in every iteration and report the "ratio" counter.
#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/dsa.h>

#include <cstring>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/curve25519/ZdCurve25519b.h"
#include "crypto/dh/ZandrelDh.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/ed25519/ZdEd25519.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

const unsigned char kHash[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

EVP_PKEY *opensslKey(const char *type, const char *param, const char *value)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
    EVP_PKEY *key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    if (param) {
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(param, const_cast<char *>(value), 0),
                               OSSL_PARAM_construct_end()};
        EVP_PKEY_CTX_set_params(ctx, params);
    }
    EVP_PKEY_generate(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// The DER of an OpenSSL key (private when it has one), for loading here.
DataBuffer keyDer(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    const int n = i2d_PrivateKey(key, &der);
    DataBuffer out;
    out.append(der, uint32_t(n));
    OPENSSL_free(der);
    return out;
}

std::vector<unsigned char> opensslSign(EVP_PKEY *key)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(ctx);
    size_t n = 0;
    EVP_PKEY_sign(ctx, nullptr, &n, kHash, sizeof(kHash));
    std::vector<unsigned char> sig(n);
    EVP_PKEY_sign(ctx, sig.data(), &n, kHash, sizeof(kHash));
    sig.resize(n);
    EVP_PKEY_CTX_free(ctx);
    return sig;
}

const char *curveOf(int64_t arg) { return arg == 384 ? "P-384" : "P-256"; }
const char *ourCurve(int64_t arg) { return arg == 384 ? "secp384r1" : "secp256r1"; }

void BM_EcdsaSign_Ours(benchmark::State &state)
{
    LogNull log;
    _zdEccKey key;
    key.generateNewKey_ecc(ourCurve(state.range(0)), nullptr, log);
    for (auto _ : state) {
        DataBuffer sig;
        benchmark::DoNotOptimize(key.eccSignHash(kHash, 32, nullptr, true, sig, log));
    }
}
void BM_EcdsaSign_OpenSSL(benchmark::State &state)
{
    EVP_PKEY *key = opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curveOf(state.range(0)));
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(ctx);
    unsigned char sig[160];
    for (auto _ : state) {
        size_t n = sizeof(sig);
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig, &n, kHash, 32));
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
}

void BM_EcdsaVerify_Ours(benchmark::State &state)
{
    LogNull log;
    EVP_PKEY *peer = opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curveOf(state.range(0)));
    const std::vector<unsigned char> sig = opensslSign(peer);
    _zdPublicKey key;
    key.loadAnyDer(keyDer(peer), log);
    for (auto _ : state) {
        bool ok = false;
        key.getEccKey()->eccVerifyHash(sig.data(), uint32_t(sig.size()), kHash, 32, ok, log);
        benchmark::DoNotOptimize(ok);
    }
    EVP_PKEY_free(peer);
}
// Verification of a signature over kHash by the key (which it frees).
void opensslVerify(benchmark::State &state, EVP_PKEY *key)
{
    const std::vector<unsigned char> sig = opensslSign(key);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_verify_init(ctx);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, sig.data(), sig.size(), kHash, 32));
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
}

void BM_EcdsaVerify_OpenSSL(benchmark::State &state)
{
    opensslVerify(state, opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curveOf(state.range(0))));
}

// Key agreement between two OpenSSL keys of the given kind.
void opensslDerive(benchmark::State &state, EVP_PKEY *a, EVP_PKEY *b)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(a, nullptr);
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, b);
    unsigned char out[512];
    for (auto _ : state) {
        size_t n = sizeof(out);
        benchmark::DoNotOptimize(EVP_PKEY_derive(ctx, out, &n));
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(a);
    EVP_PKEY_free(b);
}

void BM_EcdhP256_Ours(benchmark::State &state)
{
    LogNull log;
    _zdEccKey a, b;
    a.generateNewKey_ecc("secp256r1", nullptr, log);
    b.generateNewKey_ecc("secp256r1", nullptr, log);
    for (auto _ : state) {
        DataBuffer k;
        benchmark::DoNotOptimize(a.sharedSecret(b, k, log));
    }
}
void BM_EcdhP256_OpenSSL(benchmark::State &state)
{
    opensslDerive(state, opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, "P-256"),
                  opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, "P-256"));
}

void BM_X25519_Ours(benchmark::State &state)
{
    LogNull log;
    unsigned char ra[32], rb[32], pa[32], sa[32], pb[32], sb[32], k[32];
    for (int i = 0; i < 32; ++i) {
        ra[i] = (unsigned char)(i * 7 + 1);
        rb[i] = (unsigned char)(i * 13 + 5);
    }
    _zdCurve25519b::genKeyPair(ra, pa, sa);
    _zdCurve25519b::genKeyPair(rb, pb, sb);
    for (auto _ : state)
        benchmark::DoNotOptimize(_zdCurve25519b::sharedSecret(sa, pb, k, log));
}
void BM_X25519_OpenSSL(benchmark::State &state)
{
    opensslDerive(state, opensslKey("X25519", nullptr, nullptr), opensslKey("X25519", nullptr, nullptr));
}

// --- Pairs: both sides in every iteration, the "ratio" counter ours over OpenSSL's ---

// One OpenSSL EC key and the same key loaded here.
struct SharedEcKey {
    explicit SharedEcKey(const char *curve) : peer(opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curve))
    {
        ours.loadAnyDer(keyDer(peer), log);
    }
    ~SharedEcKey() { EVP_PKEY_free(peer); }
    _zdEccKey &ecc() const { return *ours.getEccKey(); }
    LogNull log;
    EVP_PKEY *peer;
    _zdPublicKey ours;
};

bool opensslVerifies(EVP_PKEY *key, const unsigned char *sig, size_t n)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    const bool ok = EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_verify(ctx, sig, n, kHash, 32) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

// Signatures with random nonces differ: each side's must verify on the other before the timing counts.
void BM_EcdsaSign_Paired(benchmark::State &state)
{
    SharedEcKey key(curveOf(state.range(0)));
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_sign_init(ctx);
    DataBuffer ours;
    unsigned char peerSig[160];
    size_t n = 0;
    auto sign = [&] {
        ours.clearData();
        return key.ecc().eccSignHash(kHash, 32, nullptr, true, ours, key.log);
    };
    auto peerSign = [&] {
        n = sizeof(peerSig);
        return EVP_PKEY_sign(ctx, peerSig, &n, kHash, 32) == 1;
    };
    bool theirsHere = false;
    const bool made = sign() && peerSign() &&
                      key.ecc().eccVerifyHash(peerSig, uint32_t(n), kHash, 32, theirsHere, key.log) && theirsHere;
    if (benchcheck::check(state, made && opensslVerifies(key.peer, ours.getData(), ours.getSize()),
                          "each side verifies the other's ECDSA signature"))
        benchcheck::timePaired(state, sign, peerSign);
    EVP_PKEY_CTX_free(ctx);
}

void BM_EcdsaVerify_Paired(benchmark::State &state)
{
    SharedEcKey key(curveOf(state.range(0)));
    const std::vector<unsigned char> sig = opensslSign(key.peer);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_verify_init(ctx);
    auto verify = [&] {
        bool ok = false;
        return key.ecc().eccVerifyHash(sig.data(), uint32_t(sig.size()), kHash, 32, ok, key.log) && ok;
    };
    auto peerVerify = [&] { return EVP_PKEY_verify(ctx, sig.data(), sig.size(), kHash, 32) == 1; };
    if (benchcheck::check(state, verify() && peerVerify(), "both sides accept the ECDSA signature"))
        benchcheck::timePaired(state, verify, peerVerify);
    EVP_PKEY_CTX_free(ctx);
}

// The peer's derivation of a shared secret between keys a and b (freed by the caller).
struct PeerDerive {
    PeerDerive(EVP_PKEY *a, EVP_PKEY *b) : ctx(EVP_PKEY_CTX_new(a, nullptr))
    {
        EVP_PKEY_derive_init(ctx);
        EVP_PKEY_derive_set_peer(ctx, b);
    }
    ~PeerDerive() { EVP_PKEY_CTX_free(ctx); }
    bool operator()()
    {
        n = sizeof(out);
        return EVP_PKEY_derive(ctx, out, &n) == 1;
    }
    EVP_PKEY_CTX *ctx;
    unsigned char out[512];
    size_t n = 0;
};

void BM_EcdhP256_Paired(benchmark::State &state)
{
    SharedEcKey a("P-256"), b("P-256");
    PeerDerive peer(a.peer, b.peer);
    DataBuffer ours;
    auto derive = [&] {
        ours.clearData();
        return a.ecc().sharedSecret(b.ecc(), ours, a.log);
    };
    const bool same = derive() && peer() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peer.out, peer.n);
    if (benchcheck::check(state, same, "both sides derive the same P-256 secret"))
        benchcheck::timePaired(state, derive, peer);
}

void BM_X25519_Paired(benchmark::State &state)
{
    LogNull log;
    EVP_PKEY *a = opensslKey("X25519", nullptr, nullptr), *b = opensslKey("X25519", nullptr, nullptr);
    unsigned char priv[32], pub[32], ours[32];
    size_t n = 32;
    EVP_PKEY_get_raw_private_key(a, priv, &n);
    n = 32;
    EVP_PKEY_get_raw_public_key(b, pub, &n);
    {
        PeerDerive peer(a, b);
        auto derive = [&] { return _zdCurve25519b::sharedSecret(priv, pub, ours, log); };
        const bool same = derive() && peer() && benchcheck::sameBytes(ours, 32, peer.out, peer.n);
        if (benchcheck::check(state, same, "both sides derive the same X25519 secret"))
            benchcheck::timePaired(state, derive, peer);
    }
    EVP_PKEY_free(a);
    EVP_PKEY_free(b);
}

struct Ed25519Case {
    unsigned char pub[32];
    unsigned char sig[64];
    unsigned char msg[64];
    EVP_PKEY *key;
};
Ed25519Case ed25519Case()
{
    Ed25519Case c{};
    c.key = opensslKey("ED25519", nullptr, nullptr);
    std::memcpy(c.msg, kHash, 32);
    size_t n = 32;
    EVP_PKEY_get_raw_public_key(c.key, c.pub, &n);
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, c.key);
    n = 64;
    EVP_DigestSign(md, c.sig, &n, c.msg, sizeof(c.msg));
    EVP_MD_CTX_free(md);
    return c;
}
void BM_Ed25519Verify_Ours(benchmark::State &state)
{
    Ed25519Case c = ed25519Case();
    for (auto _ : state)
        benchmark::DoNotOptimize(_zdEd25519::verifySignature(c.pub, c.msg, sizeof(c.msg), c.sig));
    EVP_PKEY_free(c.key);
}
void BM_Ed25519Verify_OpenSSL(benchmark::State &state)
{
    Ed25519Case c = ed25519Case();
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, c.key);
        benchmark::DoNotOptimize(EVP_DigestVerify(md, c.sig, 64, c.msg, sizeof(c.msg)));
    }
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(c.key);
}

// A DSA-2048/256 key made once (parameter generation takes a while).
EVP_PKEY *dsaKey()
{
    static EVP_PKEY *key = [] {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
        EVP_PKEY *params = nullptr, *k = nullptr;
        EVP_PKEY_paramgen_init(ctx);
        EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx, 2048);
        EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx, 256);
        EVP_PKEY_paramgen(ctx, &params);
        EVP_PKEY_CTX_free(ctx);
        ctx = EVP_PKEY_CTX_new(params, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &k);
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(params);
        return k;
    }();
    EVP_PKEY_up_ref(key);
    return key;
}
// The DSA key loaded here too, and an OpenSSL signature over kHash.
struct SharedDsaKey {
    SharedDsaKey() : peer(dsaKey()), sig(opensslSign(peer)) { ours.loadAnyDer(keyDer(peer), log); }
    ~SharedDsaKey() { EVP_PKEY_free(peer); }
    bool verify()
    {
        bool ok = false;
        return _zdDsa::verifyAsnSignature(sig.data(), uint32_t(sig.size()), kHash, 32, *ours.getDsaKey(), ok, log) &&
               ok;
    }
    LogNull log;
    EVP_PKEY *peer;
    const std::vector<unsigned char> sig;
    _zdPublicKey ours;
};

void BM_Dsa2048Verify_Ours(benchmark::State &state)
{
    SharedDsaKey key;
    for (auto _ : state)
        benchmark::DoNotOptimize(key.verify());
}
void BM_Dsa2048Verify_OpenSSL(benchmark::State &state)
{
    opensslVerify(state, dsaKey());
}

// Two of our parties in group 14 with 256-bit private exponents.
struct OurDhParties {
    OurDhParties()
    {
        for (ZandrelDh *d : {&a, &b}) {
            d->setStandardGroup(14, log);
            d->create_E(256, log);
        }
    }
    LogNull log;
    ZandrelDh a, b;
};

// An OpenSSL key of the same group and exponent size.
EVP_PKEY *opensslDhKey()
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY *key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    int privBits = 256;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>("modp_2048"), 0),
                           OSSL_PARAM_construct_int(OSSL_PKEY_PARAM_DH_PRIV_LEN, &privBits), OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX_set_params(ctx, params);
    EVP_PKEY_generate(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

void BM_Dh2048Agree_Ours(benchmark::State &state)
{
    OurDhParties ours;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours.a.computeSharedSecret(ours.b.getE()));
}
void BM_Dh2048Agree_OpenSSL(benchmark::State &state)
{
    opensslDerive(state, opensslDhKey(), opensslDhKey());
}

// Both sides verify the same OpenSSL DSA-2048/256 signature.
void BM_Dsa2048Verify_Paired(benchmark::State &state)
{
    SharedDsaKey key;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_verify_init(ctx);
    auto verify = [&] { return key.verify(); };
    auto peerVerify = [&] { return EVP_PKEY_verify(ctx, key.sig.data(), key.sig.size(), kHash, 32) == 1; };
    if (key.ours.getDsaKey() &&
        benchcheck::check(state, verify() && peerVerify(), "both sides accept the DSA signature"))
        benchcheck::timePaired(state, verify, peerVerify);
    EVP_PKEY_CTX_free(ctx);
}

// One agreement on each side per iteration; our two parties must agree.
void BM_Dh2048Agree_Paired(benchmark::State &state)
{
    OurDhParties ours;
    EVP_PKEY *pa = opensslDhKey(), *pb = opensslDhKey();
    {
        PeerDerive peer(pa, pb);
        auto agree = [&] { return ours.a.computeSharedSecret(ours.b.getE()); };
        DataBuffer ka, kb;
        const bool ok = agree() && ours.b.computeSharedSecret(ours.a.getE()) && ours.a.getK().toBytes(ka) &&
                        ours.b.getK().toBytes(kb) &&
                        benchcheck::sameBytes(ka.getData(), ka.getSize(), kb.getData(), kb.getSize()) && peer();
        if (benchcheck::check(state, ok, "both of our parties agree, and the peer derives"))
            benchcheck::timePaired(state, agree, peer);
    }
    EVP_PKEY_free(pa);
    EVP_PKEY_free(pb);
}

} // namespace

BENCHMARK(BM_EcdsaSign_Ours)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdsaSign_OpenSSL)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdsaVerify_Ours)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdsaVerify_OpenSSL)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdhP256_Ours);
BENCHMARK(BM_EcdhP256_OpenSSL);
BENCHMARK(BM_X25519_Ours);
BENCHMARK(BM_X25519_OpenSSL);
BENCHMARK(BM_Ed25519Verify_Ours);
BENCHMARK(BM_Ed25519Verify_OpenSSL);
BENCHMARK(BM_Dsa2048Verify_Ours);
BENCHMARK(BM_Dsa2048Verify_OpenSSL);
BENCHMARK(BM_Dh2048Agree_Ours);
BENCHMARK(BM_Dh2048Agree_OpenSSL);
BENCHMARK(BM_EcdsaSign_Paired)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdsaVerify_Paired)->Arg(256)->Arg(384);
BENCHMARK(BM_EcdhP256_Paired);
BENCHMARK(BM_X25519_Paired);
BENCHMARK(BM_Dsa2048Verify_Paired);
BENCHMARK(BM_Dh2048Agree_Paired);

BENCHCHECK_MAIN();
