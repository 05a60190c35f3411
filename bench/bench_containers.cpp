// The key and certificate containers beside OpenSSL in one run: a PFX (leaf,
// two CA certificates, an RSA-2048 key) loaded and written against
// PKCS12_parse and PKCS12_create with the same algorithms (PKCS#12 PBE 3DES
// for the key, certificates in the clear, an HMAC-SHA-1 MAC, 2000
// iterations); a PBES2 AES-256-CBC key (PBKDF2, 2048 iterations) decrypted
// against PKCS8_decrypt; the system CA bundle read as PEM against a
// PEM_read_bio_X509 loop.
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "bench/PairedTiming.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsPem.h"
#include "pki/containers/Pkcs12.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// Material pastes this password unquoted into a shell command, so it has to stay free of spaces
// and shell-special characters.
constexpr const char *kPassword = "bench-secret";
// The same count stands as the literal "-iter 2000" in Material's command; changing only one of
// them would give the PFX that is loaded and the PFX that peerWrite makes different amounts of key
// derivation.
constexpr int kIterations = 2000;
constexpr const char *kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// A file that can't be opened gives an empty string, not an error. The callers catch that later:
// Material::ready() tests for empty strings, and an empty CA bundle counts as 0 certificates.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The length is passed explicitly because DER holds zero bytes, which would cut a C-string copy
// short.
DataBuffer bufferOf(const std::string &s)
{
    DataBuffer d;
    d.append(s.data(), uint32_t(s.size()));
    return d;
}

// A CA, an intermediate and a leaf with an RSA-2048 key, as OpenSSL objects,
// and the PFX and the encrypted key both sides read, made in the run's scratch folder.
struct Material {
    EVP_PKEY *key = nullptr;
    X509 *leaf = nullptr;
    // Starts as an empty stack and takes the intermediate first, then the root. Material has no
    // destructor: its one instance is the static in material(), which lasts as long as the
    // process.
    STACK_OF(X509) *cas = sk_X509_new_null();
    std::string pfx, encryptedKey;

    // The commands are joined with &&, so the first one that fails ends the chain with a nonzero
    // status. The members then keep their null or empty defaults and ready() returns false.
    Material()
    {
        const std::string d = benchcheck::scratchDir();
        // The order matters: the root signs the intermediate, which signs the leaf, and each step
        // reads files written by the ones before. The -nodes option leaves leaf.key unencrypted,
        // so it can be read back below without a password. The ca.ext file marks the intermediate
        // as a CA.
        const std::string cmd =
            "cd " + d +
            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj /CN=CA"
            " && openssl req -new -newkey rsa:2048 -nodes -keyout int.key -out int.csr -subj /CN=Int"
            " && printf 'basicConstraints=critical,CA:TRUE\\n' > ca.ext"
            " && openssl x509 -req -in int.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out int.pem -extfile ca.ext"
            " && openssl req -new -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj /CN=Leaf"
            " && openssl x509 -req -in leaf.csr -CA int.pem -CAkey int.key -CAcreateserial -out leaf.pem"
            " && cat int.pem ca.pem > chain.pem"
            " && openssl pkcs12 -export -in leaf.pem -inkey leaf.key -certfile chain.pem"
            " -keypbe PBE-SHA1-3DES -certpbe NONE -macalg sha1 -iter 2000 -passout pass:" +
            kPassword +
            " -out bench.pfx"
            " && openssl pkcs8 -topk8 -in leaf.key -v2 aes-256-cbc -v2prf hmacWithSHA1 -iter 2048 -outform DER"
            " -passout pass:" +
            kPassword + " -out key.p8";
        // The parentheses make the redirection cover the whole chain instead of its last command
        // alone.
        if (std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0) {
            pfx = readAll(d + "/bench.pfx");
            encryptedKey = readAll(d + "/key.p8");
            leaf = readPem<X509>(d + "/leaf.pem", PEM_read_bio_X509);
            key = readPem<EVP_PKEY>(d + "/leaf.key", PEM_read_bio_PrivateKey);
            sk_X509_push(cas, readPem<X509>(d + "/int.pem", PEM_read_bio_X509));
            sk_X509_push(cas, readPem<X509>(d + "/ca.pem", PEM_read_bio_X509));
        }
    }

    // Works with either PEM reader, since both take the same four arguments. The memory BIO reads
    // straight from text without copying it, so text has to live until BIO_free. The result is
    // null if nothing could be parsed, and belongs to the caller.
    template <class T, class Reader> static T *readPem(const std::string &path, Reader reader)
    {
        const std::string text = readAll(path);
        BIO *b = BIO_new_mem_buf(text.data(), int(text.size()));
        T *out = reader(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        return out;
    }

    bool ready() const { return key && leaf && sk_X509_num(cas) == 2 && !pfx.empty() && !encryptedKey.empty(); }
};

// The static is built on the first call, so a run filtered down to the CA bundle benchmark never
// starts the openssl tool. Later callers share the same files and keys.
Material &material()
{
    static Material m;
    return m;
}

// The counts guard against a partial load passing as a fast one: 3 certificates are the leaf, the
// intermediate and the root, beside 1 private key.
bool oursLoad(const DataBuffer &der, Pkcs12 &p12)
{
    LogNull quiet;
    bool revert = false;
    return p12.pkcs12FromDb(der, kPassword, revert, quiet) && p12.numCerts() == 3 && p12.numPrivateKeys() == 1;
}

bool peerLoad(const std::string &der)
{
    // d2i_PKCS12 advances the pointer it is given, hence the separate variable.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
    PKCS12 *p12 = d2i_PKCS12(nullptr, &p, long(der.size()));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cas = nullptr;
    // PKCS12_parse returns the certificate that matches the key on its own, so 2 remain in cas
    // where our side counts 3. If cas stays null, sk_X509_num gives -1 and the load counts as
    // failed.
    const bool ok = p12 && PKCS12_parse(p12, kPassword, &key, &cert, &cas) == 1 && key && cert &&
                    sk_X509_num(cas) == 2;
    EVP_PKEY_free(key);
    X509_free(cert);
    // Frees the certificates together with the stack. This and the other free calls accept null,
    // so one exit path serves success and failure alike.
    sk_X509_pop_free(cas, X509_free);
    PKCS12_free(p12);
    return ok;
}

void BM_PfxLoad_Paired(benchmark::State &state)
{
    Material &m = material();
    if (!benchcheck::check(state, m.ready(), "openssl made the PFX"))
        return;
    const DataBuffer der = bufferOf(m.pfx);
    Pkcs12 p12;
    if (!benchcheck::check(state, oursLoad(der, p12) && peerLoad(m.pfx), "both sides load the PFX"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] {
        // A new container for each load, as peerLoad also builds its PKCS12 from nothing every
        // time.
        Pkcs12 fresh;
        // The load stands before "&& ok" on purpose: the other way round, one failure would
        // short-circuit all later loads and the loop would time nothing.
        ok = oursLoad(der, fresh) && ok;
    }, [&] { ok = peerLoad(m.pfx) && ok; });
    benchcheck::check(state, ok, "every load succeeded");
}

bool oursWrite(Pkcs12 &p12, DataBuffer &out)
{
    LogNull quiet;
    XString pw(kPassword);
    return p12.pkcs12ToDb(pw, out, quiet);
}

// PKCS12_create with our algorithms: the key under PKCS#12 PBE 3DES, the
// certificates in the clear, then the HMAC-SHA-1 MAC.
std::string peerWrite(Material &m)
{
    // The first -1 leaves the certificates unencrypted and the second leaves out the MAC, which
    // PKCS12_set_mac then adds with SHA-1 as the chosen digest. The null salt there makes OpenSSL
    // draw a random one, so two outputs differ in their bytes and have to be checked by loading
    // them.
    PKCS12 *p12 = PKCS12_create(kPassword, nullptr, m.key, m.leaf, m.cas, NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                -1, kIterations, -1, 0);
    std::string der;
    if (p12 && PKCS12_set_mac(p12, kPassword, -1, nullptr, 0, kIterations, EVP_sha1()) == 1) {
        unsigned char *out = nullptr;
        // With a null output pointer i2d_PKCS12 allocates the buffer itself, so it is released
        // with OPENSSL_free. On failure der stays empty, which callers take as an error.
        const int n = i2d_PKCS12(p12, &out);
        if (n > 0)
            der.assign(reinterpret_cast<char *>(out), size_t(n));
        OPENSSL_free(out);
    }
    PKCS12_free(p12);
    return der;
}

void BM_PfxWrite_Paired(benchmark::State &state)
{
    Material &m = material();
    if (!benchcheck::check(state, m.ready(), "openssl made the PFX"))
        return;
    Pkcs12 p12;
    DataBuffer ours;
    // The container that gets written is the one just loaded from the openssl-made PFX, so both
    // sides write the same key and three certificates.
    if (!benchcheck::check(state, oursLoad(bufferOf(m.pfx), p12) && oursWrite(p12, ours), "we write the PFX"))
        return;
    // Each side's output opens on the other side.
    Pkcs12 back;
    const std::string peer = peerWrite(m);
    const std::string oursBytes(reinterpret_cast<const char *>(ours.getData()), ours.getSize());
    if (!benchcheck::check(state, oursLoad(bufferOf(peer), back) && peerLoad(oursBytes),
                           "each side reads the other's PFX"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = oursWrite(p12, ours) && ok; }, [&] { ok = !peerWrite(m).empty() && ok; });
    benchcheck::check(state, ok, "every write succeeded");
}

// The 2048-bit test matches the rsa:2048 leaf key that Material makes, and is cheap enough to stay
// inside the timed call.
bool oursDecrypt(const DataBuffer &der, _zdPublicKey &key)
{
    LogNull quiet;
    XString pw(kPassword);
    return Pkcs8::pkcs8DerToKey(der, pw, key, quiet) && key.getBitLength() == 2048;
}

bool oursDecrypt(const DataBuffer &der)
{
    _zdPublicKey key;
    return oursDecrypt(der, key);
}

// Our decryption gives the leaf's key: its public half as OpenSSL writes it.
bool oursIsTheLeafKey(const DataBuffer &der, EVP_PKEY *leafKey)
{
    _zdPublicKey key;
    LogNull quiet;
    DataBuffer ours;
    unsigned char *peer = nullptr;
    // n is tested before it is used as a size, because a negative error value cast to size_t would
    // become a huge length.
    const int n = i2d_PUBKEY(leafKey, &peer);
    const bool same = n > 0 && oursDecrypt(der, key) && key.toPubKeyDer(false, ours, quiet) &&
                      benchcheck::sameBytes(ours.getData(), ours.getSize(), peer, size_t(n));
    OPENSSL_free(peer);
    return same;
}

// Three stages, each run only if the one before gave a result: parse the encrypted container,
// decrypt it to a PKCS#8 structure, then turn that into a key.
bool peerDecrypt(const std::string &der)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
    X509_SIG *sig = d2i_X509_SIG(nullptr, &p, long(der.size()));
    PKCS8_PRIV_KEY_INFO *info = sig ? PKCS8_decrypt(sig, kPassword, int(std::strlen(kPassword))) : nullptr;
    EVP_PKEY *key = info ? EVP_PKCS82PKEY(info) : nullptr;
    const bool ok = key && EVP_PKEY_get_bits(key) == 2048;
    EVP_PKEY_free(key);
    PKCS8_PRIV_KEY_INFO_free(info);
    X509_SIG_free(sig);
    return ok;
}

void BM_Pkcs8DecryptPbes2_Paired(benchmark::State &state)
{
    Material &m = material();
    if (!benchcheck::check(state, m.ready(), "openssl made the key"))
        return;
    const DataBuffer der = bufferOf(m.encryptedKey);
    // The full comparison with the leaf's key runs once, untimed; the timed calls check only
    // success and key size.
    if (!benchcheck::check(state, oursIsTheLeafKey(der, m.key) && peerDecrypt(m.encryptedKey),
                           "both sides decrypt the key, ours to the leaf's key"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = oursDecrypt(der) && ok; },
                           [&] { ok = peerDecrypt(m.encryptedKey) && ok; });
    benchcheck::check(state, ok, "every decryption succeeded");
}

// A failed load gives -1, which can't equal the expected count, since that has to be above 0.
int oursBundle(const std::string &text)
{
    LogNull quiet;
    ClsPem pem;
    XString t(text.c_str()), none;
    return pem.loadPem(t, none, nullptr, quiet) ? pem.get_CertCount() : -1;
}

int peerBundle(const std::string &text)
{
    BIO *b = BIO_new_mem_buf(text.data(), int(text.size()));
    int n = 0;
    // The reader returns null at the end of the text, and that normal end also leaves an error in
    // OpenSSL's queue. ERR_clear_error below removes it so it can't be mistaken for a later call's
    // failure.
    while (X509 *x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) {
        ++n;
        X509_free(x);
    }
    ERR_clear_error();
    BIO_free(b);
    return n;
}

void BM_CaBundlePem_Paired(benchmark::State &state)
{
    const std::string text = readAll(kCaBundle);
    const int want = peerBundle(text);
    if (!benchcheck::check(state, want > 0 && oursBundle(text) == want, "both sides read every CA certificate"))
        return;
    bool ok = true;
    benchcheck::timePaired(state, [&] { ok = oursBundle(text) == want && ok; },
                           [&] { ok = peerBundle(text) == want && ok; });
    benchcheck::check(state, ok, "every load read the whole bundle");
    state.counters["certs"] = want;
}

} // namespace

// Fixed iteration counts replace the library's own search for a long enough run.
BENCHMARK(BM_PfxLoad_Paired)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_PfxWrite_Paired)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_Pkcs8DecryptPbes2_Paired)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CaBundlePem_Paired)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHCHECK_MAIN();
