// Big integers and RSA beside GMP and OpenSSL's libcrypto, in the same run:
// modular exponentiation with a secret exponent against mpz_powm_sec, RSA
// private (CRT) and public operations against EVP_PKEY_sign/EVP_PKEY_verify
// on the same key, and DER decoding of the system CA bundle per certificate
// against d2i_X509.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmp.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "bench/BenchCheck.h"
#include "bench/PairedTiming.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Der.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsRsa.h"
#include "text/coding/ContentCoding.h"

namespace {

// The length is narrowed to 32 bits for the generator, so n must fit a uint32_t; the callers here
// ask for 1000 bytes or less.
std::vector<unsigned char> randomBytes(size_t n)
{
    std::vector<unsigned char> b(n);
    ZandrelRand::genRandomRaw(uint32_t(n), b.data());
    return b;
}

// The three numbers as big-endian bytes, a form tied to neither library, so that both sides read
// the same values.
struct PowOperands {
    std::vector<unsigned char> base, exp, mod;
};

// Made once per size and kept, so the rows of both sides raise the same numbers. An empty modulus
// marks an entry the map has just created. References into a std::map stay valid when other sizes
// are added later.
const PowOperands &operands(int bits)
{
    static std::map<int, PowOperands> cache;
    PowOperands &o = cache[bits];
    if (o.mod.empty()) {
        o.mod = randomBytes(size_t(bits / 8));
        // The top bit gives the modulus its full length: for 2048 bits it has 256 bytes and the
        // first is at least 0x80.
        o.mod[0] |= 0x80;
        // mpz_powm_sec requires an odd modulus.
        o.mod.back() |= 1;
        o.base = randomBytes(size_t(bits / 8));
        // Keeps the base below the modulus: its first byte is at most 0x7F, the modulus's at least
        // 0x80.
        o.base[0] &= 0x7F;
        o.exp = randomBytes(size_t(bits / 8));
    }
    return o;
}

// Our power and GMP's of the same operands, as big-endian bytes, are the same.
bool powersAgree(benchmark::State &state, const PowOperands &o)
{
    mp_int g, x, p, r;
    DataBuffer ours;
    // The && chain stops at the first step that fails and leaves oursMade false, which the check
    // at the end reports once GMP's numbers have been freed.
    const bool oursMade = ZandrelMp::readUnsignedBin(g, o.base.data(), uint32_t(o.base.size())) &&
                          ZandrelMp::readUnsignedBin(x, o.exp.data(), uint32_t(o.exp.size())) &&
                          ZandrelMp::readUnsignedBin(p, o.mod.data(), uint32_t(o.mod.size())) &&
                          ZandrelMp::exptmodSecret(g, x, p, r) == MP_OKAY && ZandrelMp::toUnsignedBin(r, ours);
    mpz_t pg, px, pp, pr;
    mpz_inits(pg, px, pp, pr, nullptr);
    // The arguments after the count mean most significant word first, words of one byte,
    // big-endian, no unused bits: 256 such words for a 2048-bit number.
    mpz_import(pg, o.base.size(), 1, 1, 1, 0, o.base.data());
    mpz_import(px, o.exp.size(), 1, 1, 1, 0, o.exp.data());
    mpz_import(pp, o.mod.size(), 1, 1, 1, 0, o.mod.data());
    mpz_powm_sec(pr, pg, px, pp);
    // The result is below the modulus, so the modulus's length is always room enough. mpz_export
    // writes no leading zero bytes and sets n to what it wrote, and only those n bytes are
    // compared.
    std::vector<unsigned char> peer(o.mod.size());
    size_t n = 0;
    mpz_export(peer.data(), &n, 1, 1, 1, 0, pr);
    mpz_clears(pg, px, pp, pr, nullptr);
    return benchcheck::check(state, oursMade && benchcheck::sameBytes(ours.getData(), ours.getSize(), peer.data(), n),
                             "the modular power differs from GMP's");
}

void BM_ModExpSecret_Ours(benchmark::State &state)
{
    const PowOperands &o = operands(int(state.range(0)));
    if (!powersAgree(state, o))
        return;
    // The numbers are converted before the loop so that only the exponentiation is timed.
    // powersAgree has just made the same three reads succeed, so their results are not tested
    // again.
    mp_int g, x, p, r;
    ZandrelMp::readUnsignedBin(g, o.base.data(), uint32_t(o.base.size()));
    ZandrelMp::readUnsignedBin(x, o.exp.data(), uint32_t(o.exp.size()));
    ZandrelMp::readUnsignedBin(p, o.mod.data(), uint32_t(o.mod.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZandrelMp::exptmodSecret(g, x, p, r));
}

void BM_ModExpSecret_Gmp(benchmark::State &state)
{
    const PowOperands &o = operands(int(state.range(0)));
    if (!powersAgree(state, o))
        return;
    mpz_t g, x, p, r;
    mpz_inits(g, x, p, r, nullptr);
    mpz_import(g, o.base.size(), 1, 1, 1, 0, o.base.data());
    mpz_import(x, o.exp.size(), 1, 1, 1, 0, o.exp.data());
    mpz_import(p, o.mod.size(), 1, 1, 1, 0, o.mod.data());
    for (auto _ : state) {
        mpz_powm_sec(r, g, x, p);
        // mpz_powm_sec returns nothing, so the result itself is handed over to keep the call from
        // being optimized away.
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(g, x, p, r, nullptr);
}

// One key per size, ours and the same key inside OpenSSL (null when either could not be made).
struct BenchKey {
    rsa_key key;
    // Stays null when key generation, the DER export or OpenSSL's import fails; readyKey turns
    // that into a failed row.
    EVP_PKEY *peer = nullptr;
};

// Every RSA row of a size shares one key, so generation, which is slow and varies in time, happens
// once and outside the timed loops. A failed attempt is kept too: the entry then exists with a
// null peer and is not tried again.
BenchKey &benchKey(int bits)
{
    static std::map<int, std::unique_ptr<BenchKey>> keys;
    auto &k = keys[bits];
    if (!k) {
        k = std::make_unique<BenchKey>();
        LogNull log;
        DataBuffer der;
        // The key crosses to OpenSSL as its PKCS#1 private DER, so both sides work with the same
        // modulus, exponents and CRT values.
        if (Rsa2::generateKey(uint32_t(bits), 65537, k->key, log) && k->key.toPkcs1PrivateDer(der, log)) {
            // d2i_PrivateKey moves the pointer it is given, so it gets a copy and the buffer's own
            // pointer stays put.
            const unsigned char *p = der.getData();
            k->peer = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, long(der.getSize()));
        }
    }
    return *k;
}

// The key of the row's size; null, the row failed, when OpenSSL does not hold it too.
BenchKey *readyKey(benchmark::State &state)
{
    BenchKey &k = benchKey(int(state.range(0)));
    return benchcheck::check(state, k.peer != nullptr, "the RSA key could not be made or read by OpenSSL") ? &k
                                                                                                          : nullptr;
}

// Signed as if it were a finished digest, with no hashing in the RSA rows. It must be 32 bytes
// long, the size of a SHA-256 digest, because the contexts are set to that hash.
const unsigned char kHash[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A PKCS#1 v1.5 SHA-256 context of the key; null when OpenSSL refuses a setting.
EVP_PKEY_CTX *signingContext(EVP_PKEY *key, bool sign)
{
    // The order matters: OpenSSL takes the padding and the digest only after the context is
    // initialized for signing or verifying. Naming the digest makes it wrap the hash in the
    // DigestInfo structure that PKCS#1 v1.5 signatures carry.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    const bool ready = ctx && (sign ? EVP_PKEY_sign_init(ctx) : EVP_PKEY_verify_init(ctx)) == 1 &&
                       EVP_PKEY_CTX_set_rsa_padding(ctx, 1 /* RSA_PKCS1_PADDING */) == 1 &&
                       EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) == 1;
    if (!ready) {
        // Also reached when no context was made; EVP_PKEY_CTX_free accepts null.
        EVP_PKEY_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// The signing call's own result is not looked at here. The callers judge the bytes instead,
// against OpenSSL's signature or by verifying them on both sides.
DataBuffer signature(BenchKey &k)
{
    LogNull log;
    DataBuffer sig;
    Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k.key, 1, false, sig, log);
    return sig;
}

// OpenSSL's signature over kHash with the key; empty when it fails.
std::vector<unsigned char> peerSignature(BenchKey &k)
{
    EVP_PKEY_CTX *ctx = signingContext(k.peer, true);
    // EVP_PKEY_get_size is the largest signature the key can make, 256 bytes for 2048 bits.
    // EVP_PKEY_sign reads len as the room available and overwrites it with the length written; a
    // failure sets it to 0, so the resize leaves an empty vector.
    std::vector<unsigned char> sig(size_t(EVP_PKEY_get_size(k.peer)));
    size_t len = sig.size();
    if (!ctx || EVP_PKEY_sign(ctx, sig.data(), &len, kHash, 32) != 1)
        len = 0;
    sig.resize(len);
    EVP_PKEY_CTX_free(ctx);
    return sig;
}

// Deterministic PKCS#1 v1.5: both sides sign kHash to the same bytes.
bool signaturesAgree(benchmark::State &state, BenchKey &k)
{
    const DataBuffer ours = signature(k);
    const std::vector<unsigned char> peer = peerSignature(k);
    // The emptiness test comes first so that two failed, empty signatures cannot pass as equal.
    return benchcheck::check(state,
                             !peer.empty() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peer.data(), peer.size()),
                             "the RSA signature differs from OpenSSL's");
}

void BM_RsaPrivate_Ours(benchmark::State &state)
{
    BenchKey *k = readyKey(state);
    if (!k || !signaturesAgree(state, *k))
        return;
    LogNull log;
    for (auto _ : state) {
        // A new buffer for each signature, so its creation and release are part of the time
        // measured.
        DataBuffer sig;
        benchmark::DoNotOptimize(Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k->key, 1, false, sig, log));
    }
}

void BM_RsaPrivate_OpenSsl(benchmark::State &state)
{
    BenchKey *k = readyKey(state);
    if (!k || !signaturesAgree(state, *k))
        return;
    // Made once, outside the loop, so its setup is not timed. signaturesAgree has already signed
    // through such a context for this key.
    EVP_PKEY_CTX *ctx = signingContext(k->peer, true);
    // One byte more than a signature needs: 257 for a 2048-bit key, whose signatures take 256.
    std::vector<unsigned char> sig(size_t(state.range(0) / 8 + 1));
    for (auto _ : state) {
        // Set again before each call, because the call replaces the room available with the length
        // written.
        size_t len = sig.size();
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, sig.data(), &len, kHash, 32));
    }
    EVP_PKEY_CTX_free(ctx);
}

// Our verification of a signature over kHash made with the key.
struct OurVerify {
    // Signs once on construction, so that calling the object costs a verification and nothing
    // else.
    explicit OurVerify(BenchKey &k) : key(k), sig(signature(k)) { hash.append(kHash, 32); }
    bool operator()()
    {
        bool valid = false;
        // Two separate answers are needed: that the check could be carried out, and that the
        // signature was valid.
        return Rsa2::verifyHash(sig, hash, kRsaPadPkcs15, valid, key.key, log) && valid;
    }
    // Refers to the entry kept by benchKey, which outlives the benchmark function.
    BenchKey &key;
    const DataBuffer sig;
    DataBuffer hash;
    LogNull log;
};

// OpenSSL's verification of our signature, with a context that must have been made.
struct PeerVerify {
    // Keeps a reference to the signature inside the OurVerify, so that object must live longer.
    // The benchmarks declare it first, and it is therefore destroyed last.
    explicit PeerVerify(const OurVerify &ours) : sig(ours.sig), ctx(signingContext(ours.key.peer, false)) {}
    ~PeerVerify() { EVP_PKEY_CTX_free(ctx); }
    // A copy would free the same context a second time.
    PeerVerify(const PeerVerify &) = delete;
    PeerVerify &operator=(const PeerVerify &) = delete;
    // Compared with 1 because EVP_PKEY_verify gives 0 for a wrong signature and a negative number
    // for other errors, which would count as true.
    bool operator()() { return EVP_PKEY_verify(ctx, sig.getData(), sig.getSize(), kHash, 32) == 1; }
    const DataBuffer &sig;
    EVP_PKEY_CTX *ctx;
};

// Both sides accept our signature over kHash.
bool bothAccept(benchmark::State &state, OurVerify &ours, PeerVerify &peer)
{
    // The context is tested first, so peer() is never called with a null one.
    return benchcheck::check(state, peer.ctx && ours() && peer(), "both sides accept the RSA signature");
}

void BM_RsaPublic_Ours(benchmark::State &state)
{
    BenchKey *k = readyKey(state);
    if (!k)
        return;
    OurVerify verify(*k);
    PeerVerify peer(verify);
    if (!bothAccept(state, verify, peer))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(verify());
}

void BM_RsaPublic_OpenSsl(benchmark::State &state)
{
    BenchKey *k = readyKey(state);
    if (!k)
        return;
    OurVerify ours(*k);
    PeerVerify verify(ours);
    if (!bothAccept(state, ours, verify))
        return;
    // Calls OpenSSL directly with the context made beforehand, so one context serves all
    // iterations.
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_PKEY_verify(verify.ctx, verify.sig.getData(), verify.sig.getSize(), kHash, 32));
}

// Our signature and OpenSSL's over kHash with the same key, in every iteration:
// deterministic PKCS#1 v1.5, so both must be the same bytes.
void BM_RsaPrivate_Paired(benchmark::State &state)
{
    BenchKey *key = readyKey(state);
    if (!key)
        return;
    BenchKey &k = *key;
    LogNull log;
    EVP_PKEY_CTX *ctx = signingContext(k.peer, true);
    std::vector<unsigned char> peerSig(size_t(state.range(0) / 8 + 1));
    DataBuffer ours;
    // Declared outside the lambdas because peerSign sets it and the comparison below reads it.
    size_t len = peerSig.size();
    auto sign = [&] {
        // Emptied first so that the buffer holds one signature, not several in a row; unlike a new
        // buffer per call, the same object is reused.
        ours.clearData();
        return Rsa2::padAndSignHash(kHash, 32, kRsaPadPkcs15, kHashSha256, k.key, 1, false, ours, log);
    };
    auto peerSign = [&] {
        len = peerSig.size();
        return EVP_PKEY_sign(ctx, peerSig.data(), &len, kHash, 32) == 1;
    };
    // Evaluated left to right: a null context stops it before peerSign could use it, and both
    // signatures exist before they are compared.
    const bool same =
        ctx && sign() && peerSign() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peerSig.data(), len);
    if (benchcheck::check(state, same, "RSA signatures equal OpenSSL's"))
        benchcheck::timePaired(state, sign, peerSign);
    // Reached whether or not the check passed, so the context is freed on both paths.
    EVP_PKEY_CTX_free(ctx);
}

// Both sides verify the same signature in every iteration.
void BM_RsaPublic_Paired(benchmark::State &state)
{
    BenchKey *k = readyKey(state);
    if (!k)
        return;
    OurVerify verify(*k);
    PeerVerify peerVerify(verify);
    if (bothAccept(state, verify, peerVerify))
        benchcheck::timePaired(state, verify, peerVerify);
}

// A whole ClsRsa signature (SHA-256 of the data, then the key) beside EVP_DigestSign.
void BM_ClsRsaSign_Paired(benchmark::State &state)
{
    BenchKey *key = readyKey(state);
    if (!key)
        return;
    BenchKey &k = *key;
    LogNull log;
    DataBuffer der, data, ours;
    // The key takes the DER route here as well, through a ClsPrivateKey into the ClsRsa, so k.key
    // and k.peer are the same key that rsa signs with.
    k.key.toPkcs1PrivateDer(der, log);
    ClsPrivateKey pkey;
    pkey.LoadPkcs1(der);
    ClsRsa *rsa = ClsRsa::createNew();
    // createNew's pointer is tested before it is used. Nothing from OpenSSL has been allocated
    // yet, so rsa is all there is to release on this early return.
    if (!benchcheck::check(state, rsa && rsa->ImportPrivateKeyObj(pkey), "ClsRsa took the key"))
        return ClsBase::releaseIfValid(rsa);
    const std::vector<unsigned char> bytes = randomBytes(1000);
    data.append(bytes.data(), uint32_t(bytes.size()));
    std::vector<unsigned char> peerSig(size_t(state.range(0) / 8 + 1));
    size_t len = 0;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    auto sign = [&] {
        ours.clearData();
        return rsa->hashAndSign("sha256", data, ours, log);
    };
    auto peerSign = [&] {
        len = peerSig.size();
        // EVP_DigestSign finishes the context's work, so each signature starts with a new init,
        // and that setup is part of OpenSSL's time. No padding is set: for an RSA key the default
        // is PKCS#1 v1.5, which makes the signature deterministic and comparable.
        return EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, k.peer) == 1 &&
               EVP_DigestSign(md, peerSig.data(), &len, bytes.data(), bytes.size()) == 1;
    };
    const bool same = sign() && peerSign() && benchcheck::sameBytes(ours.getData(), ours.getSize(), peerSig.data(), len);
    if (benchcheck::check(state, same, "ClsRsa signatures equal OpenSSL's"))
        benchcheck::timePaired(state, sign, peerSign);
    EVP_MD_CTX_free(md);
    ClsBase::releaseIfValid(rsa);
}

// Every certificate of the system CA bundle as DER.
const std::vector<std::vector<unsigned char>> &caCertificates()
{
    // Filled by the first call that finds certificates. When the bundle cannot be opened the list
    // stays empty, the next call tries again, and decodeBundle fails the row.
    static std::vector<std::vector<unsigned char>> certs;
    if (!certs.empty())
        return certs;
    std::ifstream in("/etc/ssl/certs/ca-certificates.crt");
    std::string line, b64;
    bool inside = false;
    while (std::getline(in, line)) {
        // rfind with position 0 matches only at the start of the line. Text between the blocks,
        // such as comments, is skipped because inside is false there.
        if (line.rfind("-----BEGIN CERTIFICATE-----", 0) == 0) {
            inside = true;
            b64.clear();
        } else if (line.rfind("-----END CERTIFICATE-----", 0) == 0) {
            DataBuffer der;
            // getline has dropped the line ends, so b64 is one unbroken run of base64. The
            // decoding result is not tested here; each entry has to pass decodeBundle's check
            // before anything is timed.
            ContentCoding::decodeBase64ToDb(b64.c_str(), uint32_t(b64.size()), der);
            certs.emplace_back(der.getData(), der.getData() + der.getSize());
            inside = false;
        } else if (inside) {
            b64 += line;
        }
    }
    return certs;
}

// Times decode (true when it took the whole certificate) over every
// certificate of the bundle, once it decoded each of them.
template <class Decode> void decodeBundle(benchmark::State &state, const char *who, Decode &&decode)
{
    const auto &certs = caCertificates();
    // all_of is true for an empty list, so emptiness is tested separately; otherwise a missing
    // bundle would be timed as no work at all.
    if (!benchcheck::check(state, !certs.empty() && std::all_of(certs.begin(), certs.end(), decode),
                           std::string(who) + " does not decode every certificate of the CA bundle"))
        return;
    for (auto _ : state)
        for (const auto &c : certs)
            benchmark::DoNotOptimize(decode(c));
    // One iteration decodes the whole bundle, so the items are certificates: 10 iterations over
    // 140 of them count as 1400.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(certs.size()));
}

void BM_DerDecodeCaBundle_Asn1(benchmark::State &state)
{
    LogNull log;
    decodeBundle(state, "Asn1", [&](const std::vector<unsigned char> &c) {
        uint32_t used = 0;
        Asn1 *node = Asn1::DecodeToAsn(c.data(), uint32_t(c.size()), used, log);
        if (node)
            node->release();
        // The node has been released by now; its pointer is only tested for null, never followed.
        // Requiring used to equal the size rejects a decoder that stops early and leaves bytes
        // over.
        return node && used == c.size();
    });
}

void BM_DerDecodeCaBundle_Items(benchmark::State &state)
{
    LogNull log;
    decodeBundle(state, "Der", [&](const std::vector<unsigned char> &c) {
        uint32_t used = 0;
        AsnItem *item = Der::decodeAsn(c.data(), uint32_t(c.size()), used, log);
        // Deleted inside the timed call, so freeing the tree counts as part of decoding, as it
        // does in the other two rows.
        ZandrelObject::deleteObject(item);
        return item && used == c.size();
    });
}

void BM_DerDecodeCaBundle_OpenSsl(benchmark::State &state)
{
    decodeBundle(state, "d2i_X509", [](const std::vector<unsigned char> &c) {
        // d2i_X509 advances p past what it read, so p at the end of the data means the whole
        // certificate was taken. The copy is needed because c.data() itself cannot be moved.
        const unsigned char *p = c.data();
        X509 *x = d2i_X509(nullptr, &p, long(c.size()));
        X509_free(x);
        return x && p == c.data() + c.size();
    });
}

} // namespace

// The arguments are sizes in bits, read back through state.range(0): 2048 gives operands of 256
// bytes, 4096 of 512.
BENCHMARK(BM_ModExpSecret_Ours)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExpSecret_Gmp)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPrivate_Ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPrivate_OpenSsl)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_Ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_OpenSsl)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
// The RSA rows of one size share the key from benchKey, so their figures can be set side by side
// within a run but come from a new key in the next.
BENCHMARK(BM_RsaPrivate_Paired)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RsaPublic_Paired)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClsRsaSign_Paired)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_Asn1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_Items)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerDecodeCaBundle_OpenSsl)->Unit(benchmark::kMicrosecond);

BENCHCHECK_MAIN();
