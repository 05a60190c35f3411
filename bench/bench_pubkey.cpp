// Public-key operations beside OpenSSL's libcrypto: ECDSA, ECDH, X25519,
// Ed25519 verification, DSA verification and DH key agreement; the paired
// forms run both sides in every iteration and report the "ratio" counter.
// Before timing, every row checks its side's result: a signature the other
// side accepts, a secret both parties (or both sides) derive alike.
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

using Bytes = std::vector<unsigned char>;

// The signing and verifying calls below take these 32 bytes as a finished digest, so the ECDSA and
// DSA rows time no hashing. The Ed25519 rows use them as the first half of a message instead.
const unsigned char kHash[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A new OpenSSL key of the type; null when OpenSSL could not make it.
EVP_PKEY *opensslKey(const char *type, const char *param, const char *value)
{
    // Steps run in a fixed order: the context must be initialised for key generation before it
    // takes parameters, and an EC key needs its group before it can be generated. X25519 and
    // ED25519 have no group to choose, so callers pass null for param and value. The caller owns
    // the returned key.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
    EVP_PKEY *key = nullptr;
    bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1;
    if (ok && param) {
        // Length 0 tells OpenSSL to measure the string itself. The const_cast is there because
        // OSSL_PARAM holds a plain void pointer; setting parameters only reads through it.
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(param, const_cast<char *>(value), 0),
                               OSSL_PARAM_construct_end()};
        ok = EVP_PKEY_CTX_set_params(ctx, params) == 1;
    }
    // Every failure on the way ends in a null key, so callers need to test only the pointer.
    if (ok && EVP_PKEY_generate(ctx, &key) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// The DER of an OpenSSL key (private when it has one), for loading here; empty without a key.
DataBuffer keyDer(EVP_PKEY *key)
{
    DataBuffer out;
    // A null pointer makes i2d_PrivateKey allocate the buffer itself, which is why it goes back
    // through OPENSSL_free after the bytes are copied to out.
    unsigned char *der = nullptr;
    // The result is negative on an error and 0 here for a null key; both leave out empty.
    const int n = key ? i2d_PrivateKey(key, &der) : 0;
    if (n > 0)
        out.append(der, uint32_t(n));
    OPENSSL_free(der);
    return out;
}

// OpenSSL's signature over kHash; empty when it fails.
Bytes opensslSign(EVP_PKEY *key)
{
    EVP_PKEY_CTX *ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    size_t n = 0;
    Bytes sig;
    // The first EVP_PKEY_sign has no output buffer and only reports the largest size a signature
    // may need; the second one signs. For P-256 that bound is 72 bytes: two integers of up to 2 +
    // 33 bytes, plus a 2-byte sequence header.
    if (ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_sign(ctx, nullptr, &n, kHash, sizeof(kHash)) == 1) {
        sig.resize(n);
        if (EVP_PKEY_sign(ctx, sig.data(), &n, kHash, sizeof(kHash)) != 1)
            n = 0;
        // A DER signature is often shorter than the bound, so the vector is cut to the length
        // really written. After a failure n is 0, and the caller sees an empty signature.
        sig.resize(n);
    }
    EVP_PKEY_CTX_free(ctx);
    return sig;
}

bool opensslVerifies(EVP_PKEY *key, const unsigned char *sig, size_t n)
{
    // EVP_PKEY_verify gives 1 for a match, 0 for a mismatch and a negative value for an error.
    // Comparing with 1 turns the last two into false.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    const bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_verify(ctx, sig, n, kHash, 32) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

// The peer's derivation of a shared secret between keys a and b (freed by the caller).
struct PeerDerive {
    // With either key null, ctx stays null and ready stays false, so secret() returns empty
    // without calling OpenSSL. The private part comes from a, and only the public part of b is
    // used.
    PeerDerive(EVP_PKEY *a, EVP_PKEY *b) : ctx(a && b ? EVP_PKEY_CTX_new(a, nullptr) : nullptr)
    {
        ready = ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, b) == 1;
    }
    ~PeerDerive() { EVP_PKEY_CTX_free(ctx); }
    // The destructor frees ctx, so a copy would free it a second time.
    PeerDerive(const PeerDerive &) = delete;
    PeerDerive &operator=(const PeerDerive &) = delete;
    bool operator()()
    {
        // EVP_PKEY_derive reads n as the room in out and overwrites it with the secret's length,
        // so the full size is set again before each call. This call does not look at ready:
        // callers must have checked it or have seen the same keys agree.
        n = sizeof(out);
        return EVP_PKEY_derive(ctx, out, &n) == 1;
    }
    // An empty result means failure, so callers compare secrets only after testing for empty.
    Bytes secret() { return ready && (*this)() ? Bytes(out, out + n) : Bytes(); }
    EVP_PKEY_CTX *ctx;
    bool ready = false;
    // The longest secret derived here is that of the 2048-bit DH group, 256 bytes at most; P-256
    // and X25519 give 32.
    unsigned char out[512];
    size_t n = 0;
};

// Both OpenSSL parties derive the same secret.
bool opensslAgrees(benchmark::State &state, EVP_PKEY *a, EVP_PKEY *b)
{
    // Each party uses its own private key with the other's public key. The test for an empty
    // secret keeps two failed derivations from counting as equal, and it also catches null keys.
    PeerDerive ab(a, b), ba(b, a);
    const Bytes secret = ab.secret();
    return benchcheck::check(state, !secret.empty() && secret == ba.secret(),
                             "OpenSSL's two parties derive different secrets");
}

// Benchmark arguments are integers, so the rows pass the curve's size: 384 selects P-384, and
// every other value selects P-256.
const char *curveOf(int64_t arg) { return arg == 384 ? "P-384" : "P-256"; }

// One OpenSSL EC key and the same key loaded here.
struct SharedEcKey {
    explicit SharedEcKey(const char *curve) : peer(opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curve))
    {
        // The key travels as DER from OpenSSL to our loader, so both sides work with the same
        // private and public values. The getEccKey test also makes sure that what was loaded is an
        // EC key, which ecc() depends on.
        loaded = peer && ours.loadAnyDer(keyDer(peer), log) && ours.getEccKey();
    }
    ~SharedEcKey() { EVP_PKEY_free(peer); }
    SharedEcKey(const SharedEcKey &) = delete;
    SharedEcKey &operator=(const SharedEcKey &) = delete;
    // Dereferences without a test, so ready() must have succeeded first.
    _zdEccKey &ecc() const { return *ours.getEccKey(); }
    // Both sides hold the key; else the row fails.
    bool ready(benchmark::State &state) const
    {
        return benchcheck::check(state, loaded, "the EC key was not made by OpenSSL or not loaded here");
    }
    // Our signature over kHash, which OpenSSL must accept.
    bool oursVerifiesThere(benchmark::State &state)
    {
        DataBuffer sig;
        // OpenSSL reads an ECDSA signature as DER, so this check also covers the encoding
        // eccSignHash writes, not just the numbers. Signing comes first in the && chain because it
        // fills sig.
        return benchcheck::check(state, ecc().eccSignHash(kHash, 32, nullptr, true, sig, log) &&
                                            opensslVerifies(peer, sig.getData(), sig.getSize()),
                                 "OpenSSL does not accept our ECDSA signature");
    }
    // Both sides accept sig, OpenSSL's signature over kHash.
    bool bothAccept(benchmark::State &state, const Bytes &sig)
    {
        // The verdict comes back in valid, apart from the return value of eccVerifyHash; a
        // signature counts as accepted only when both are true.
        bool valid = false;
        return benchcheck::check(state, !sig.empty() && ecc().eccVerifyHash(sig.data(), uint32_t(sig.size()), kHash,
                                                                            32, valid, log) &&
                                            valid && opensslVerifies(peer, sig.data(), sig.size()),
                                 "both sides accept OpenSSL's ECDSA signature");
    }
    LogNull log;
    EVP_PKEY *peer;
    _zdPublicKey ours;
    bool loaded = false;
};

// Our secret between a and b equals OpenSSL's between the same keys.
bool ecdhAgrees(benchmark::State &state, SharedEcKey &a, SharedEcKey &b)
{
    // The comparison covers length as well as content. OpenSSL's P-256 secret is the x coordinate
    // padded to 32 bytes, so a result of ours without its leading zeros would fail here.
    DataBuffer ours;
    PeerDerive peer(a.peer, b.peer);
    const Bytes theirs = peer.secret();
    return benchcheck::check(state, a.ecc().sharedSecret(b.ecc(), ours, a.log) && !theirs.empty() &&
                                        benchcheck::sameBytes(ours.getData(), ours.getSize(), theirs.data(), theirs.size()),
                             "our P-256 secret differs from OpenSSL's");
}

void BM_EcdsaSign_Ours(benchmark::State &state)
{
    // The key is made and checked before the loop, so neither step is in the measured time.
    SharedEcKey key(curveOf(state.range(0)));
    if (!key.ready(state) || !key.oursVerifiesThere(state))
        return;
    for (auto _ : state) {
        // A new buffer in each iteration means its construction and release are timed along with
        // the signature.
        DataBuffer sig;
        benchmark::DoNotOptimize(key.ecc().eccSignHash(kHash, 32, nullptr, true, sig, key.log));
    }
}
void BM_EcdsaSign_OpenSSL(benchmark::State &state)
{
    SharedEcKey key(curveOf(state.range(0)));
    // The && chain matters: ready() guards the use of ecc() inside bothAccept().
    if (!key.ready(state) || !key.bothAccept(state, opensslSign(key.peer)))
        return;
    // The context is created and initialised once, so the loop times signing alone.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_sign_init(ctx);
    // Large enough for both curves: a P-384 signature in DER takes at most 104 bytes, two integers
    // of up to 2 + 49 plus a 2-byte header.
    unsigned char sig[160];
    for (auto _ : state) {
        // The call replaces n with the signature's length, so the capacity is restored every time.
        size_t n = sizeof(sig);
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig, &n, kHash, 32));
    }
    EVP_PKEY_CTX_free(ctx);
}

void BM_EcdsaVerify_Ours(benchmark::State &state)
{
    SharedEcKey key(curveOf(state.range(0)));
    if (!key.ready(state))
        return;
    // OpenSSL makes the signature, so this row depends on our verification and not on our signing.
    const Bytes sig = opensslSign(key.peer);
    if (!key.bothAccept(state, sig))
        return;
    for (auto _ : state) {
        bool ok = false;
        key.ecc().eccVerifyHash(sig.data(), uint32_t(sig.size()), kHash, 32, ok, key.log);
        benchmark::DoNotOptimize(ok);
    }
}
// Verification of a signature over kHash by the key (which it frees), once it accepted it.
void opensslVerify(benchmark::State &state, EVP_PKEY *key)
{
    const Bytes sig = opensslSign(key);
    // A null key leaves ctx null and sig empty, so ready is false and the loop is skipped. Control
    // still reaches the two frees, which accept null.
    EVP_PKEY_CTX *ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    const bool ready = ctx && EVP_PKEY_verify_init(ctx) == 1 && !sig.empty() &&
                       EVP_PKEY_verify(ctx, sig.data(), sig.size(), kHash, 32) == 1;
    if (benchcheck::check(state, ready, "OpenSSL does not accept its own signature"))
        for (auto _ : state)
            benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, sig.data(), sig.size(), kHash, 32));
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
}

void BM_EcdsaVerify_OpenSSL(benchmark::State &state)
{
    // The new key is handed straight to opensslVerify, which frees it on every path.
    opensslVerify(state, opensslKey("EC", OSSL_PKEY_PARAM_GROUP_NAME, curveOf(state.range(0))));
}

// Key agreement between two OpenSSL keys of the given kind (freed here), once both parties agree.
void opensslDerive(benchmark::State &state, EVP_PKEY *a, EVP_PKEY *b)
{
    if (opensslAgrees(state, a, b)) {
        // The derivation object lives only inside this block, so its context is gone before the
        // keys are released. A null key does not get this far, since opensslAgrees has then
        // failed.
        PeerDerive derive(a, b);
        for (auto _ : state)
            benchmark::DoNotOptimize(derive());
    }
    EVP_PKEY_free(a);
    EVP_PKEY_free(b);
}

void BM_EcdhP256_Ours(benchmark::State &state)
{
    SharedEcKey a("P-256"), b("P-256");
    // Both ready() calls must come before ecdhAgrees, which dereferences the loaded keys through
    // ecc().
    if (!a.ready(state) || !b.ready(state) || !ecdhAgrees(state, a, b))
        return;
    for (auto _ : state) {
        DataBuffer k;
        benchmark::DoNotOptimize(a.ecc().sharedSecret(b.ecc(), k, a.log));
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
    unsigned char ra[32], rb[32], pa[32], sa[32], pb[32], sb[32], k[32], back[32];
    for (int i = 0; i < 32; ++i) {
        // Fixed formulas give the same two inputs on every run. The cast keeps the low byte: for i
        // = 20 the second one gives 20 * 13 + 5 = 265, stored as 9.
        ra[i] = (unsigned char)(i * 7 + 1);
        rb[i] = (unsigned char)(i * 13 + 5);
    }
    // Each party combines its own sa or sb with the other's pb or pa, and both results must match.
    // This shows only that our side agrees with itself; the paired row compares with OpenSSL.
    const bool agree = _zdCurve25519b::genKeyPair(ra, pa, sa) && _zdCurve25519b::genKeyPair(rb, pb, sb) &&
                       _zdCurve25519b::sharedSecret(sa, pb, k, log) &&
                       _zdCurve25519b::sharedSecret(sb, pa, back, log) && std::memcmp(k, back, 32) == 0;
    if (!benchcheck::check(state, agree, "our two X25519 parties derive different secrets"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(_zdCurve25519b::sharedSecret(sa, pb, k, log));
}
void BM_X25519_OpenSSL(benchmark::State &state)
{
    opensslDerive(state, opensslKey("X25519", nullptr, nullptr), opensslKey("X25519", nullptr, nullptr));
}

// --- Pairs: both sides in every iteration, the "ratio" counter ours over OpenSSL's ---

// Signatures with random nonces differ: each side's must verify on the other before the timing counts.
void BM_EcdsaSign_Paired(benchmark::State &state)
{
    SharedEcKey key(curveOf(state.range(0)));
    if (!key.ready(state))
        return;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_sign_init(ctx);
    DataBuffer ours;
    unsigned char peerSig[160];
    size_t n = 0;
    // Clearing the buffer first leaves in ours just the latest signature, which the check below
    // hands to OpenSSL with its full size.
    auto sign = [&] {
        ours.clearData();
        return key.ecc().eccSignHash(kHash, 32, nullptr, true, ours, key.log);
    };
    auto peerSign = [&] {
        n = sizeof(peerSig);
        return EVP_PKEY_sign(ctx, peerSig, &n, kHash, 32) == 1;
    };
    bool theirsHere = false;
    // Evaluation order matters: peerSign() sets n and fills peerSig before eccVerifyHash reads
    // them.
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
    if (!key.ready(state))
        return;
    const Bytes sig = opensslSign(key.peer);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_verify_init(ctx);
    auto verify = [&] {
        bool ok = false;
        // Returns true only when the call succeeded and the signature was valid, the same meaning
        // peerVerify gives.
        return key.ecc().eccVerifyHash(sig.data(), uint32_t(sig.size()), kHash, 32, ok, key.log) && ok;
    };
    auto peerVerify = [&] { return EVP_PKEY_verify(ctx, sig.data(), sig.size(), kHash, 32) == 1; };
    if (benchcheck::check(state, verify() && peerVerify(), "both sides accept the ECDSA signature"))
        benchcheck::timePaired(state, verify, peerVerify);
    EVP_PKEY_CTX_free(ctx);
}

void BM_EcdhP256_Paired(benchmark::State &state)
{
    SharedEcKey a("P-256"), b("P-256");
    if (!a.ready(state) || !b.ready(state) || !ecdhAgrees(state, a, b))
        return;
    PeerDerive peer(a.peer, b.peer);
    DataBuffer ours;
    // This direction, a's private key with b's public key, matches the order in which peer was
    // built.
    auto derive = [&] {
        ours.clearData();
        return a.ecc().sharedSecret(b.ecc(), ours, a.log);
    };
    // derive() and peer() run first and fill the two buffers that sameBytes then compares.
    const bool same = derive() && peer() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peer.out, peer.n);
    if (benchcheck::check(state, same, "both sides derive the same P-256 secret"))
        benchcheck::timePaired(state, derive, peer);
}

void BM_X25519_Paired(benchmark::State &state)
{
    LogNull log;
    EVP_PKEY *a = opensslKey("X25519", nullptr, nullptr), *b = opensslKey("X25519", nullptr, nullptr);
    unsigned char priv[32], pub[32], ours[32];
    size_t n = 32, m = 32;
    // Our function takes raw 32-byte values, so a's private and b's public key are exported
    // without DER. Both lengths go in as capacity and come out as the written size, hence the test
    // for 32 afterwards.
    const bool raw = a && b && EVP_PKEY_get_raw_private_key(a, priv, &n) == 1 &&
                     EVP_PKEY_get_raw_public_key(b, pub, &m) == 1 && n == 32 && m == 32;
    if (benchcheck::check(state, raw, "OpenSSL made no X25519 keys")) {
        PeerDerive peer(a, b);
        auto derive = [&] { return _zdCurve25519b::sharedSecret(priv, pub, ours, log); };
        // peer.ready is tested first because calling peer does not check it.
        const bool same = peer.ready && derive() && peer() && benchcheck::sameBytes(ours, 32, peer.out, peer.n);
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
    // A plain pointer with no destructor behind it: copying the struct copies only the pointer,
    // and the benchmark that asked for the case frees it once.
    EVP_PKEY *key;
    bool signedOk = false;
};
Ed25519Case ed25519Case()
{
    // The braces zero the whole struct, so bytes 32 to 63 of msg stay zero after the copy of kHash
    // fills the first half.
    Ed25519Case c{};
    c.key = opensslKey("ED25519", nullptr, nullptr);
    std::memcpy(c.msg, kHash, 32);
    size_t n = 32, s = 64;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    // Ed25519 hashes the message itself, so OpenSSL wants a null digest here and the message in
    // one EVP_DigestSign call. If any step fails, signedOk stays false.
    c.signedOk = c.key && md && EVP_PKEY_get_raw_public_key(c.key, c.pub, &n) == 1 &&
                 EVP_DigestSignInit(md, nullptr, nullptr, nullptr, c.key) == 1 &&
                 EVP_DigestSign(md, c.sig, &s, c.msg, sizeof(c.msg)) == 1 && n == 32 && s == 64;
    EVP_MD_CTX_free(md);
    return c;
}
// Both sides accept OpenSSL's signature, and neither accepts it over another message.
bool ed25519Agrees(benchmark::State &state, const Ed25519Case &c)
{
    auto peerAccepts = [&](const unsigned char *msg) {
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        const bool ok = md && EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, c.key) == 1 &&
                        EVP_DigestVerify(md, c.sig, 64, msg, sizeof(c.msg)) == 1;
        EVP_MD_CTX_free(md);
        return ok;
    };
    unsigned char other[64];
    std::memcpy(other, c.msg, sizeof other);
    // Flips one bit, turning the first byte from 1 into 0. Without this second message, a verifier
    // that accepts everything would pass the check.
    other[0] ^= 1;
    // signedOk leads the chain, so a missing key or signature is not used any further.
    return benchcheck::check(state,
                             c.signedOk && _zdEd25519::verifySignature(c.pub, c.msg, sizeof(c.msg), c.sig) &&
                                 peerAccepts(c.msg) && !_zdEd25519::verifySignature(c.pub, other, sizeof other, c.sig) &&
                                 !peerAccepts(other),
                             "the sides disagree on OpenSSL's Ed25519 signature");
}
void BM_Ed25519Verify_Ours(benchmark::State &state)
{
    Ed25519Case c = ed25519Case();
    if (ed25519Agrees(state, c))
        for (auto _ : state)
            benchmark::DoNotOptimize(_zdEd25519::verifySignature(c.pub, c.msg, sizeof(c.msg), c.sig));
    EVP_PKEY_free(c.key);
}
void BM_Ed25519Verify_OpenSSL(benchmark::State &state)
{
    Ed25519Case c = ed25519Case();
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    if (ed25519Agrees(state, c))
        for (auto _ : state) {
            // Initialisation is repeated inside the loop, so its cost is part of each measured
            // verification.
            EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, c.key);
            benchmark::DoNotOptimize(EVP_DigestVerify(md, c.sig, 64, c.msg, sizeof(c.msg)));
        }
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(c.key);
}

// A DSA-2048/256 key made once (parameter generation takes a while); a new
// reference each call, null when OpenSSL could not make it.
EVP_PKEY *dsaKey()
{
    // The initialiser runs once per process, so the benchmarks that use this key share it. If it
    // fails, the null result is kept and generation is not tried again.
    static EVP_PKEY *key = [] {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
        EVP_PKEY *params = nullptr, *k = nullptr;
        // DSA needs two stages: first the domain parameters, with a 2048-bit p and a 256-bit q,
        // then a key pair from a second context built on those parameters.
        const bool made = ctx && EVP_PKEY_paramgen_init(ctx) == 1 && EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx, 2048) == 1 &&
                          EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx, 256) == 1 && EVP_PKEY_paramgen(ctx, &params) == 1;
        EVP_PKEY_CTX_free(ctx);
        ctx = made ? EVP_PKEY_CTX_new(params, nullptr) : nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &k) != 1)
            k = nullptr;
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(params);
        return k;
    }();
    // The static pointer keeps its own reference, so a caller's EVP_PKEY_free gives back only the
    // one added here and the key survives for the next row.
    if (key)
        EVP_PKEY_up_ref(key);
    return key;
}
// The DSA key loaded here too, and an OpenSSL signature over kHash.
struct SharedDsaKey {
    SharedDsaKey() : peer(dsaKey()), sig(opensslSign(peer))
    {
        // The signature was already made in the initialiser list; a null key gives an empty one,
        // which bothAccept() rejects.
        loaded = peer && ours.loadAnyDer(keyDer(peer), log) && ours.getDsaKey();
    }
    ~SharedDsaKey() { EVP_PKEY_free(peer); }
    SharedDsaKey(const SharedDsaKey &) = delete;
    SharedDsaKey &operator=(const SharedDsaKey &) = delete;
    // Dereferences getDsaKey(), so loaded must be true; bothAccept() tests that before it calls
    // this.
    bool verify()
    {
        bool ok = false;
        return _zdDsa::verifyAsnSignature(sig.data(), uint32_t(sig.size()), kHash, 32, *ours.getDsaKey(), ok, log) &&
               ok;
    }
    // Both sides accept OpenSSL's signature; else the row fails.
    bool bothAccept(benchmark::State &state)
    {
        return benchcheck::check(state, loaded && !sig.empty() && verify() &&
                                            opensslVerifies(peer, sig.data(), sig.size()),
                                 "both sides accept the DSA signature");
    }
    LogNull log;
    EVP_PKEY *peer;
    // Must stay declared after peer: members are initialised in declaration order, and the
    // signature is made with peer.
    const Bytes sig;
    _zdPublicKey ours;
    bool loaded = false;
};

void BM_Dsa2048Verify_Ours(benchmark::State &state)
{
    SharedDsaKey key;
    if (!key.bothAccept(state))
        return;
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
        // The group has to be set before create_E, which works in it. With made last in the chain,
        // the second party is set up even if the first failed, and one failure still leaves made
        // false.
        for (ZandrelDh *d : {&a, &b})
            made = d->setStandardGroup(14, log) && d->create_E(256, log) && made;
    }
    // Both parties reach the same secret; else the row fails.
    bool agree(benchmark::State &state)
    {
        DataBuffer ka, kb;
        // Each party computes from the other's public value, and only then are the two results
        // exported and compared. The size test keeps two empty results from passing as equal.
        return benchcheck::check(state, made && a.computeSharedSecret(b.getE()) && b.computeSharedSecret(a.getE()) &&
                                            a.getK().toBytes(ka) && b.getK().toBytes(kb) && ka.getSize() > 0 &&
                                            benchcheck::sameBytes(ka.getData(), ka.getSize(), kb.getData(), kb.getSize()),
                                 "our two DH parties reach different secrets");
    }
    LogNull log;
    ZandrelDh a, b;
    bool made = true;
};

// An OpenSSL key of the same group and exponent size; null when OpenSSL could not make it.
EVP_PKEY *opensslDhKey()
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY *key = nullptr;
    // The parameter array stores the address of this variable, not its value, so it must live
    // until EVP_PKEY_CTX_set_params has run.
    int privBits = 256;
    // modp_2048 is OpenSSL's name for group 14, the one OurDhParties uses.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>("modp_2048"), 0),
                           OSSL_PARAM_construct_int(OSSL_PKEY_PARAM_DH_PRIV_LEN, &privBits), OSSL_PARAM_construct_end()};
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_params(ctx, params) != 1 ||
        EVP_PKEY_generate(ctx, &key) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(ctx);
    return key;
}

void BM_Dh2048Agree_Ours(benchmark::State &state)
{
    OurDhParties ours;
    if (!ours.agree(state))
        return;
    // The inputs do not change, so each iteration repeats the agreement that agree() has already
    // checked.
    for (auto _ : state)
        benchmark::DoNotOptimize(ours.a.computeSharedSecret(ours.b.getE()));
}
void BM_Dh2048Agree_OpenSSL(benchmark::State &state)
{
    // Each call makes a separate key pair; opensslDerive checks that they agree and frees both.
    opensslDerive(state, opensslDhKey(), opensslDhKey());
}

// Both sides verify the same OpenSSL DSA-2048/256 signature.
void BM_Dsa2048Verify_Paired(benchmark::State &state)
{
    SharedDsaKey key;
    if (!key.bothAccept(state))
        return;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key.peer, nullptr);
    EVP_PKEY_verify_init(ctx);
    auto verify = [&] { return key.verify(); };
    auto peerVerify = [&] { return EVP_PKEY_verify(ctx, key.sig.data(), key.sig.size(), kHash, 32) == 1; };
    // Each callable runs once before timing, so the prepared OpenSSL context is checked too, not
    // only the key and signature.
    if (benchcheck::check(state, verify() && peerVerify(), "both sides accept the DSA signature"))
        benchcheck::timePaired(state, verify, peerVerify);
    EVP_PKEY_CTX_free(ctx);
}

// One agreement on each side per iteration; our two parties must agree, and OpenSSL's.
void BM_Dh2048Agree_Paired(benchmark::State &state)
{
    OurDhParties ours;
    EVP_PKEY *pa = opensslDhKey(), *pb = opensslDhKey();
    // The two sides have their own random keys, so their secrets cannot be compared with each
    // other; each side is checked for agreement between its own two parties.
    if (ours.agree(state) && opensslAgrees(state, pa, pb)) {
        PeerDerive peer(pa, pb);
        auto agree = [&] { return ours.a.computeSharedSecret(ours.b.getE()); };
        benchcheck::timePaired(state, agree, peer);
    }
    EVP_PKEY_free(pa);
    EVP_PKEY_free(pb);
}

} // namespace

// Each Arg value makes a separate row and reaches the function as state.range(0), which curveOf
// turns into a curve name.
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
