/*
 * Keeps the constant table of cipher suites and answers questions about its rows. A suite is
 * looked up by its two id bytes, or the rows are walked in offer order from table() up to the
 * closing row with id 0, which ends the search and is left out of count(). Two tests read a row's
 * mode, MAC hash and cipher to tell whether the suite needs TLS 1.2 and whether the settings must
 * name it. The rows are static constants, so the pointers and references handed out stay valid and
 * are not released.
 */
#include "net/tls/TlsCipherSuite.h"

#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"

namespace {

// Offer order. The two ECDSA SHA-1 suites keep the stored PRF code 0 (SHA-256 all the same).
const TlsCipherSuite kSuites[] = {
    {0xCCA8, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", kTlsKxEcdheRsa, kCipherChaCha, kTlsModeChaChaPoly, 0, 7, 0, 32, 12, 0, 16, 12},
    {0xCCA9, "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", kTlsKxEcdheEcdsa, kCipherChaCha, kTlsModeChaChaPoly, 0, 7, 0, 32, 12, 0, 16, 12},
    {0xCCAA, "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256", kTlsKxDheRsa, kCipherChaCha, kTlsModeChaChaPoly, 0, 7, 0, 32, 12, 0, 16, 12},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", kTlsKxEcdheRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 16, 16, 16, 0, 12},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA", kTlsKxDheRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 16, 16, 16, 0, 12},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA", kTlsKxRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 16, 16, 16, 0, 12},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", kTlsKxEcdheRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 32, 16, 16, 0, 12},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA", kTlsKxDheRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 32, 16, 16, 0, 12},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA", kTlsKxRsa, kCipherAes, kTlsModeCbc, 1, 7, 20, 32, 16, 16, 0, 12},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256", kTlsKxEcdheRsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 16, 16, 16, 0, 12},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256", kTlsKxDheRsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 16, 16, 16, 0, 12},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256", kTlsKxRsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 16, 16, 16, 0, 12},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256", kTlsKxDheRsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 32, 16, 16, 0, 12},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256", kTlsKxRsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 32, 16, 16, 0, 12},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384", kTlsKxEcdheRsa, kCipherAes, kTlsModeCbc, 2, 2, 48, 32, 16, 16, 0, 12},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", kTlsKxEcdheRsa, kCipherAes, kTlsModeGcm, 0, 7, 0, 16, 4, 8, 16, 12},
    {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", kTlsKxDheRsa, kCipherAes, kTlsModeGcm, 0, 7, 0, 16, 4, 8, 16, 12},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256", kTlsKxRsa, kCipherAes, kTlsModeGcm, 0, 7, 0, 16, 4, 8, 16, 12},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", kTlsKxEcdheRsa, kCipherAes, kTlsModeGcm, 0, 2, 0, 32, 4, 8, 16, 12},
    {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384", kTlsKxDheRsa, kCipherAes, kTlsModeGcm, 0, 2, 0, 32, 4, 8, 16, 12},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384", kTlsKxRsa, kCipherAes, kTlsModeGcm, 0, 2, 0, 32, 4, 8, 16, 12},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA", kTlsKxEcdheEcdsa, kCipherAes, kTlsModeCbc, 1, 0, 20, 16, 16, 16, 0, 12},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256", kTlsKxEcdheEcdsa, kCipherAes, kTlsModeCbc, 7, 7, 32, 16, 16, 16, 0, 12},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", kTlsKxEcdheEcdsa, kCipherAes, kTlsModeCbc, 1, 0, 20, 32, 16, 16, 0, 12},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384", kTlsKxEcdheEcdsa, kCipherAes, kTlsModeCbc, 2, 2, 48, 32, 16, 16, 0, 12},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA", kTlsKxEcdheRsa, kCipherDesAlias, kTlsModeCbc, 1, 7, 20, 24, 8, 8, 0, 12},
    {0x0016, "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA", kTlsKxDheRsa, kCipherDesAlias, kTlsModeCbc, 1, 7, 20, 24, 8, 8, 0, 12},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA", kTlsKxRsa, kCipherDesAlias, kTlsModeCbc, 1, 7, 20, 24, 8, 8, 0, 12},
    {0xC011, "TLS_ECDHE_RSA_WITH_RC4_128_SHA", kTlsKxEcdheRsa, kCipherArc4, kTlsModeStream, 1, 7, 20, 16, 0, 0, 0, 12},
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA", kTlsKxRsa, kCipherArc4, kTlsModeStream, 1, 7, 20, 16, 0, 0, 0, 12},
    {0x0004, "TLS_RSA_WITH_RC4_128_MD5", kTlsKxRsa, kCipherArc4, kTlsModeStream, 5, 7, 16, 16, 0, 0, 0, 12},
    {0x0015, "TLS_DHE_RSA_WITH_DES_CBC_SHA", kTlsKxDheRsa, kCipherDes, kTlsModeCbc, 1, 7, 20, 8, 8, 8, 0, 12},
    {0x0009, "TLS_RSA_WITH_DES_CBC_SHA", kTlsKxRsa, kCipherDes, kTlsModeCbc, 1, 7, 20, 8, 8, 8, 0, 12},
    {0x0000, "TLS_NULL_WITH_NULL_NULL", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Its mode is 0, the same number as kTlsModeCbc, so the mode alone cannot tell that no suite has
// been chosen; the cipher kCipherNone and the id 0 can. With all lengths 0 there is no MAC, key,
// IV or tag to account for.
const TlsCipherSuite kEmptySuite = {0, "NULL", 0, kCipherNone, 0, 0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

// The AEAD rows store macHash 0, so they are recognised by mode, and the CBC rows by their MAC.
// The PRF hash is not consulted: 0xC013 has PRF code 7 but a SHA-1 MAC, and so is also usable
// before TLS 1.2.
bool TlsCipherSuite::needsTls12() const
{
    return isAead() || macHash == kHashSha256 || macHash == kHashSha384;
}

// Looks at the cipher alone, so the key exchange and the MAC make no difference: 0x0004 with MD5
// and 0xC011 with ECDHE are both held back.
bool TlsCipherSuite::onlyWhenNamed() const { return cipher == kCipherArc4 || cipher == kCipherDes; }

namespace TlsCipherSuites {

const TlsCipherSuite &empty() { return kEmptySuite; }

const TlsCipherSuite *table() { return kSuites; }

// The closing row is subtracted, so indexes 0 to count() - 1 of table() are real suites.
uint32_t count() { return sizeof(kSuites) / sizeof(kSuites[0]) - 1; }

// Callers must be ready for null, since a peer can name a suite that has no row here.
const TlsCipherSuite *findById(unsigned char hi, unsigned char lo)
{
    // The bytes come in wire order: 0xC0 and 0x2F give 0xC02F, the ECDHE RSA suite with AES-128
    // GCM.
    const uint32_t id = (uint32_t(hi) << 8) | lo;
    // The id 0 is the only stop, so the closing row must stay last: a new row placed after it
    // would not be found. Looking up id 0 ends before that row is compared.
    for (const TlsCipherSuite *s = kSuites; s->id != 0; ++s) {
        if (s->id == id)
            return s;
    }
    return nullptr;
}

} // namespace TlsCipherSuites
