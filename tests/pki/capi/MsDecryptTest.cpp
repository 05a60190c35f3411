// Enveloped data from openssl cms opened through the CryptoAPI message calls:
// the one-call path over both MY stores, the step-by-step path over the
// current user's, and their refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "pki/capi/ZdMsCrypto.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/capi/CapiKeySupport.h"

using namespace capitest;
using pkitest::RecordingLog;

namespace {

// The text passes through a shell printf inside single quotes, so it must not contain a quote, a
// percent sign or a backslash. No newline is added, which lets the tests compare the decrypted
// bytes directly.
constexpr const char *kContent = "opened by the key container";

// One recipient serves all tests. Each test installs the key and certificate itself, because the
// side they are put on, user or machine, is what decides which path finds them.
class MsDecryptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pkitest::havePeer("openssl")) << "these tests need openssl (tools/setup-debian.sh)";
        m_der = makeCert(m_folder, "rcpt", "/CN=Envelope Recipient/O=Zandrel Test");
        ASSERT_FALSE(m_der.empty());
        m_key = peerKeyOf(m_folder, "rcpt", m_folder.file("rcpt.key"));
        ASSERT_FALSE(m_key.pkcs1.empty());
        ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + m_folder.file("rcpt.der") + "' -out '" +
                                 m_folder.file("rcpt.crt") + "' && printf '" + kContent + "' > '" +
                                 m_folder.file("msg.txt") + "'"),
                  0);
    }

    // openssl cms output over the message as DER; trailing goes after the options (recipients).
    DataBuffer cms(const std::string &args, const std::string &trailing = "")
    {
        const std::string out = m_folder.file("msg.p7");
        // An openssl failure comes back as an empty buffer, which callers can test with isEmpty.
        // The recipient certificate is a positional argument of cms -encrypt and so has to follow
        // the options.
        if (pkitest::shell("openssl cms " + args + " -binary -in '" + m_folder.file("msg.txt") +
                           "' -outform DER -out '" + out + "' " + trailing + " 2>/dev/null") != 0)
            return {};
        return bufferOf(pkitest::readFile(out));
    }
    DataBuffer envelope(const std::string &cipher)
    {
        return cms("-encrypt -" + cipher, "'" + m_folder.file("rcpt.crt") + "'");
    }
    static std::string text(const DataBuffer &db)
    {
        // The length is passed explicitly because the decrypted bytes carry no terminating zero.
        return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
    }

    CryptoFolder m_folder;
    Bytes m_der;
    PeerKey m_key;
};

TEST_F(MsDecryptTest, OneCallPathThenStepByStep)
{
    ASSERT_TRUE(putKeyInContainer("rcpt", false, true, m_key.pkcs1, false)); // decrypting needs no export
    ASSERT_TRUE(addToMyStore(m_der, false, "rcpt", capi::AT_KEYEXCHANGE));
    for (const char *cipher : {"aes256", "aes128", "des3"}) {
        SCOPED_TRACE(cipher);
        DataBuffer der = envelope(cipher), out;
        ASSERT_FALSE(der.isEmpty());
        // Filled by a successful decrypt with the certificate that opened the envelope. The caller
        // owns it and deletes it below.
        CertificateHolder *holder = nullptr;
        RecordingLog log;
        ASSERT_TRUE(_zdMsCrypto::msDecrypt(der, out, &holder, log)) << log.m_text;
        EXPECT_EQ(text(out), kContent);
        ASSERT_TRUE(holder);
        DataBuffer certDer;
        LogNull quiet;
        ASSERT_TRUE(holder->getCertPtr(quiet)->getDer(certDer));
        EXPECT_EQ(bytesOf(certDer), m_der);
        delete holder;

        DataBuffer alt;
        // A null holder is accepted by a caller that does not need the certificate.
        ASSERT_TRUE(_zdMsCrypto::msDecryptInnerAlt(der, alt, nullptr, log)) << log.m_text;
        EXPECT_EQ(text(alt), kContent);
    }
}

TEST_F(MsDecryptTest, MachineStoreOnlyTheOneCallPathSearches)
{
    ASSERT_TRUE(putKeyInContainer("rcpt-m", true, true, m_key.pkcs1, true));
    // The machine flag goes into the certificate's link to its key, so that the key is looked up
    // in the machine keyset, where the line above put it.
    ASSERT_TRUE(addToMyStore(m_der, true, "rcpt-m", capi::AT_KEYEXCHANGE, capi::CRYPT_MACHINE_KEYSET));
    DataBuffer der = envelope("aes256"), out;
    RecordingLog log;
    ASSERT_TRUE(_zdMsCrypto::msDecryptInner(der, out, nullptr, log)) << log.m_text;
    EXPECT_EQ(text(out), kContent);
    // out still holds the text from the successful call, so finding it empty afterwards shows that
    // a failed call clears it.
    EXPECT_FALSE(_zdMsCrypto::msDecryptInnerAlt(der, out, nullptr, log));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(log.has("E:CertGetSubjectCertificateFromStore failed."));
}

TEST_F(MsDecryptTest, RefusalsOfTheStepByStepPath)
{
    {
        // A signed message is no envelope.
        DataBuffer der = cms("-sign -nodetach -signer '" + m_folder.file("rcpt.crt") + "' -inkey '" +
                             m_folder.file("rcpt.key") + "'"),
                   out;
        ASSERT_FALSE(der.isEmpty());
        RecordingLog log;
        // The message is well formed but of type signed data, so the refusal comes from the type
        // check and not from parsing.
        EXPECT_FALSE(_zdMsCrypto::msDecryptInnerAlt(der, out, nullptr, log));
        EXPECT_TRUE(log.has("E:Not a PKCS7 enveloped message."));
    }
    {
        // An envelope whose content type is an empty OID: nothing decrypted, so no success.
        auto tlv = [](uint8_t tag, const Bytes &content) {
            Bytes out{tag, uint8_t(content.size())};
            out.insert(out.end(), content.begin(), content.end());
            return out;
        };
        auto cat = [](std::initializer_list<Bytes> parts) {
            Bytes out;
            for (const Bytes &p : parts)
                out.insert(out.end(), p.begin(), p.end());
            return out;
        };
        // A name with one attribute, CN=x: the name is a sequence, holding a set, holding the type
        // and value pair.
        const Bytes issuer = tlv(0x30, tlv(0x31, tlv(0x30, cat({pkitest::fromHex("0603550403"), tlv(0x0c, {'x'})}))));
        // Version 0, the issuer with serial number 1, rsaEncryption, and a one-byte encrypted key.
        // It is complete in form, so the parser gets past the recipient to the content.
        const Bytes recipient =
            tlv(0x30, cat({pkitest::fromHex("020100"), tlv(0x30, cat({issuer, pkitest::fromHex("020101")})),
                           pkitest::fromHex("300d06092a864886f70d0101010500"), pkitest::fromHex("040100")}));
        // 06 00 is the object identifier of length zero. After it come AES-128-CBC with an empty
        // IV and no encrypted content at all.
        const Bytes contentInfo = tlv(0x30, cat({pkitest::fromHex("0600"), pkitest::fromHex("300d0609608648016503040102""0400")}));
        const Bytes enveloped = tlv(0x30, cat({pkitest::fromHex("020100"), tlv(0x31, recipient), contentInfo}));
        const Bytes message = tlv(0x30, cat({pkitest::fromHex("06092a864886f70d010703"), tlv(0xa0, enveloped)}));
        DataBuffer der = bufferOf(message), out;
        RecordingLog log;
        EXPECT_FALSE(_zdMsCrypto::msDecryptInnerAlt(der, out, nullptr, log));
        EXPECT_TRUE(log.has("E:Inner content is 0-length.")) << log.m_text;
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST_F(MsDecryptTest, NoStoresOpen)
{
    // Made before the environment is changed, so openssl still runs with its usual settings.
    DataBuffer der = envelope("aes256"), out;
    ASSERT_FALSE(der.isEmpty());
    const char *home = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once the variable is unset.
    const std::string savedHome = home ? home : "";
    const char *xdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    ::unsetenv("ZANDREL_CRYPTO_DIR");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    RecordingLog log;
    EXPECT_FALSE(_zdMsCrypto::msDecrypt(der, out, nullptr, log));
    // The environment is put back before the log is checked, and the call above uses EXPECT and
    // not ASSERT, so a failure cannot leave the test early with HOME still unset. A variable that
    // was not set before stays unset.
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    if (xdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    EXPECT_TRUE(log.has("E:Failed to open Windows certificate stores."));
    EXPECT_TRUE(log.has("E:Failed to open current-user cert store."));
}

} // namespace
