// The crypt32 message calls against openssl cms: envelopes of every DES and
// AES cipher both ways, and signing, which takes only a hash it can name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pki/capi/CryptMsg.h"
#include "platform/win32/LastError.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using namespace capi;
using namespace capitest;

namespace {

// This text also goes through a shell printf in single quotes, so it must not contain a quote, a
// percent sign or a backslash.
constexpr const char *kContent = "through the message calls";

// Both sides work with one key pair: openssl reads it from files, and the message calls reach it
// through a key container tied to the certificate context.
class CryptMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pkitest::havePeer("openssl")) << "these tests need openssl (tools/setup-debian.sh)";
        m_der = makeCert(m_folder, "me", "/CN=Message Peer/O=Zandrel Test");
        ASSERT_FALSE(m_der.empty());
        const PeerKey key = peerKeyOf(m_folder, "me", m_folder.file("me.key"));
        ASSERT_FALSE(key.pkcs1.empty());
        // The container name given here has to match the one in the property set below, or the
        // message calls would find no private key.
        ASSERT_TRUE(putKeyInContainer("me", false, true, key.pkcs1, false));
        // The cms commands take the certificate as PEM, so the DER form is converted. printf adds
        // no newline, which keeps msg.txt equal to kContent byte for byte.
        ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + m_folder.file("me.der") + "' -out '" +
                                 m_folder.file("me.crt") + "' && printf '" + kContent + "' > '" +
                                 m_folder.file("msg.txt") + "'"),
                  0);
        m_ctx = CertCreateCertificateContext(X509_ASN_ENCODING, m_der.data(), DWORD(m_der.size()));
        ASSERT_TRUE(m_ctx);
        // The structure below holds writable pointers to these strings, so they are named
        // variables that live through the property call, not temporaries.
        std::wstring container = wide("me"), provider = wide("Microsoft Enhanced Cryptographic Provider v1.0");
        CRYPT_KEY_PROV_INFO info{container.data(), provider.data(), PROV_RSA_FULL, 0, 0, nullptr, AT_KEYEXCHANGE};
        // This property is the link from certificate to private key. AT_KEYEXCHANGE names the
        // container's exchange key, which here serves both for opening envelopes and for signing.
        ASSERT_TRUE(CertSetCertificateContextProperty(m_ctx, CERT_KEY_PROV_INFO_PROP_ID, 0, &info));
    }
    void TearDown() override { CertFreeCertificateContext(m_ctx); }

    void write(const std::string &name, const Bytes &bytes) const
    {
        // Binary mode matters because DER may contain any byte, line-end values included.
        FILE *f = std::fopen(m_folder.file(name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // openssl cms with the providers and the arguments; its output (stdout and stderr) into printed.
    int cms(const std::string &args, std::string *printed,
            zdtest::OpensslProviders providers = zdtest::OpensslProviders::Configured) const
    {
        // Error output is joined to the normal output, so that a failed assertion can print
        // openssl's own reason. The result is compared with 0, the exit status for success.
        return pkitest::shell("openssl cms" + zdtest::opensslProviderArgs(providers) + " " + args + " 2>&1", printed);
    }
    std::string file(const std::string &name) const { return m_folder.file(name); }

    CryptoFolder m_folder;
    Bytes m_der;
    PCCERT_CONTEXT m_ctx = nullptr;
};

// A two-call sized answer of a message call.
template <class Call> Bytes sized(Call call)
{
    // The first call passes no buffer and only learns the size; the second fills the buffer. A
    // failure of either gives an empty result, which callers take as the sign of an error.
    DWORD len = 0;
    if (!call(nullptr, &len))
        return {};
    Bytes out(len);
    if (!call(out.data(), &len))
        return {};
    // The size from the first call may be an upper bound, so the result is cut to the length
    // really written.
    out.resize(len);
    return out;
}

// Each round seals with the message calls and opens with openssl, then does the reverse, so a
// mistake shared by our own two halves cannot cancel itself out.
TEST_F(CryptMessageTest, EnvelopesOfEachCipherOpenBothWays)
{
    using zdtest::OpensslProviders;
    // The OID selects the cipher for the message calls and the name selects the same one for
    // openssl.
    const struct {
        const char *oid, *peerCipher;
        OpensslProviders providers;  // single DES is the legacy provider's
    } ciphers[] = {
        {"1.3.14.3.2.7", "des", OpensslProviders::Legacy},
        {"1.2.840.113549.3.7", "des3", OpensslProviders::Configured},
        {"2.16.840.1.101.3.4.1.2", "aes128", OpensslProviders::Configured},
        {"2.16.840.1.101.3.4.1.22", "aes192", OpensslProviders::Configured},
        {"2.16.840.1.101.3.4.1.42", "aes256", OpensslProviders::Configured},
    };
    zdtest::PeerRows rows;
    for (const auto &c : ciphers) {
        SCOPED_TRACE(c.peerCipher);
        // A cipher that does not run on this openssl is passed over, and the remaining rows still
        // get their turn.
        if (!rows.runs(c.peerCipher, zdtest::opensslAlgorithm("-cipher-algorithms", c.peerCipher, c.providers)))
            continue;
        // Zeroing the structure leaves every optional field unset, so only the size, the encoding
        // and the cipher are given.
        CRYPT_ENCRYPT_MESSAGE_PARA para{};
        para.cbSize = sizeof para;
        para.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
        // The field is a non-const pointer in the Windows declaration, hence the cast.
        para.ContentEncryptionAlgorithm.pszObjId = const_cast<char *>(c.oid);
        PCCERT_CONTEXT to[] = {m_ctx};
        const Bytes sealed = sized([&](BYTE *out, DWORD *len) {
            return CryptEncryptMessage(&para, 1, to, reinterpret_cast<const BYTE *>(kContent),
                                       DWORD(std::strlen(kContent)), out, len);
        });
        ASSERT_FALSE(sealed.empty()) << std::hex << win32::GetLastError();
        write("ours.p7m", sealed);
        std::string printed;
        // The same provider choice is passed to both cms calls, since single DES is not available
        // from the default providers. -binary keeps openssl from translating line ends.
        ASSERT_EQ(cms("-decrypt -binary -inform DER -in '" + file("ours.p7m") + "' -inkey '" + file("me.key") +
                          "' -recip '" + file("me.crt") + "' -out '" + file("opened.txt") + "'",
                      &printed, c.providers),
                  0)
            << printed;
        const Bytes opened = pkitest::readFile(file("opened.txt"));
        EXPECT_EQ(std::string(opened.begin(), opened.end()), kContent);

        ASSERT_EQ(cms("-encrypt -" + std::string(c.peerCipher) + " -binary -in '" + file("msg.txt") +
                          "' -outform DER -out '" + file("theirs.p7m") + "' '" + file("me.crt") + "'",
                      &printed, c.providers),
                  0)
            << printed;
        const Bytes theirs = pkitest::readFile(file("theirs.p7m"));
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
        // Decryption looks through this store for a certificate that matches a recipient of the
        // envelope. The context brings its key container property along, and through that the
        // private key is found.
        ASSERT_TRUE(CertAddCertificateContextToStore(store, m_ctx, CERT_STORE_ADD_ALWAYS, nullptr));
        // The positional values are the structure's size, the encoding, one store and the address
        // of that store's handle.
        CRYPT_DECRYPT_MESSAGE_PARA dpara{sizeof dpara, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 1, &store};
        const Bytes content = sized([&](BYTE *out, DWORD *len) {
            return CryptDecryptMessage(&dpara, theirs.data(), DWORD(theirs.size()), out, len, nullptr);
        });
        EXPECT_EQ(std::string(content.begin(), content.end()), kContent) << std::hex << win32::GetLastError();
        CertCloseStore(store, 0);
    }
}

// An accepted hash must give a signature that openssl verifies and names alike; a refused one must
// fail before any output is produced, in the sizing call.
TEST_F(CryptMessageTest, SigningTakesOnlyAHashItCanName)
{
    const struct {
        const char *oid; // null: no OID at all
        const char *peerName; // the digest openssl reads back; null: refused
    } hashes[] = {
        {"1.3.14.3.2.26", "sha1"},
        {"2.16.840.1.101.3.4.2.1", "sha256"},
        {"2.16.840.1.101.3.4.2.3", "sha512"},
        {"", nullptr},
        {nullptr, nullptr},
        {"1.2.3.4", nullptr},
        {"1.2.840.113549.2.4", nullptr}, // MD4: digested here, but no digest OID to write
        {"1.3.36.3.2.1", nullptr},       // RIPEMD-160, likewise
        {"1.2.643.2.2.9", nullptr},      // GOST R 34.11-94: an OID, no digest
    };
    for (const auto &h : hashes) {
        // Null and empty get labels of their own, because a null pointer cannot be printed as text
        // and an empty one would not show.
        SCOPED_TRACE(h.oid ? (*h.oid ? h.oid : "empty") : "null");
        CRYPT_SIGN_MESSAGE_PARA para{};
        para.cbSize = sizeof para;
        para.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
        para.pSigningCert = m_ctx;
        para.HashAlgorithm.pszObjId = const_cast<char *>(h.oid);
        // The content is passed as parallel arrays of blocks and sizes, here with one entry each.
        // The FALSE in the calls below keeps the content inside the signature, so openssl can
        // verify it without a separate file.
        const BYTE *blocks[] = {reinterpret_cast<const BYTE *>(kContent)};
        const DWORD sizes[] = {DWORD(std::strlen(kContent))};
        // An arbitrary starting value shows whether a refused call touches the length. Clearing
        // the last error makes sure that the code read afterwards comes from this call.
        DWORD len = 12345;
        win32::SetLastError(0);
        const BOOL ok = CryptSignMessage(&para, FALSE, 1, blocks, sizes, nullptr, &len);
        if (!h.peerName) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(win32::GetLastError(), NTE_BAD_ALGID);
            EXPECT_EQ(len, 12345u); // nothing signed, nothing sized
            continue;
        }
        ASSERT_TRUE(ok) << std::hex << win32::GetLastError();
        Bytes sig(len);
        ASSERT_TRUE(CryptSignMessage(&para, FALSE, 1, blocks, sizes, sig.data(), &len));
        sig.resize(len);
        write("signed.p7s", sig);
        std::string printed;
        // -noverify leaves out only the check of the signer's certificate, which is self-signed
        // and has no trusted chain; the signature itself is still checked.
        ASSERT_EQ(cms("-verify -noverify -binary -inform DER -in '" + file("signed.p7s") + "' -out '" +
                          file("verified.txt") + "'",
                      &printed),
                  0)
            << printed;
        const Bytes verified = pkitest::readFile(file("verified.txt"));
        EXPECT_EQ(std::string(verified.begin(), verified.end()), kContent);
        // A good signature does not tell which hash was used, so the structure is printed and
        // searched for the digest's name.
        ASSERT_EQ(cms("-cmsout -print -inform DER -in '" + file("signed.p7s") + "'", &printed), 0) << printed;
        EXPECT_NE(printed.find(std::string("algorithm: ") + h.peerName), std::string::npos) << printed;
    }
}

} // namespace
