// Enveloped data made through the CryptoAPI message calls, opened by openssl
// cms: the provider's first cipher and its RC2 parameters, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "pki/capi/CryptoSettings2.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using namespace capitest;
using pkitest::RecordingLog;

namespace {

constexpr const char *kContent = "sealed for openssl";

TEST(MsEncryptTest, OpensslOpensWhatTheProvidersCipherSealed)
{
    ASSERT_TRUE(pkitest::havePeer("openssl")) << "this test needs openssl (tools/setup-debian.sh)";
    CryptoFolder folder;
    const Bytes der = makeCert(folder, "to", "/CN=Sealed To/O=Zandrel Test");
    ASSERT_FALSE(der.empty());
    ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + folder.file("to.der") + "' -out '" +
                             folder.file("to.crt") + "'"),
              0);
    // RC2 is the legacy provider's.
    const struct {
        // An empty name selects the default provider. The provider decides the effective RC2 key
        // length, 128 or 40 bits, and openssl must offer the matching cipher to open the result.
        const char *provider;
        const char *rc2Bits;
        const char *peerCipher;
    } rows[] = {{"", "128", "RC2-CBC"}, {"Microsoft Base Cryptographic Provider v1.0", "40", "RC2-40-CBC"}};
    const zdtest::OpensslProviders legacy = zdtest::OpensslProviders::Legacy;
    zdtest::PeerRows table;
    for (const auto &r : rows) {
        const char *name = *r.provider ? r.provider : "default provider";
        SCOPED_TRACE(name);
        // RC2 may be absent from the installed openssl, and a row it cannot open is passed over.
        if (!table.runs(name, zdtest::opensslAlgorithm("-cipher-algorithms", r.peerCipher, legacy)))
            continue;
        CryptoSettings2 settings;
        settings.cspName.setString(r.provider);
        ExtPtrArray recipients;
        // The array deletes the certificate holder created below when it goes out of scope at the
        // end of the row.
        recipients.setOwnsItems(true);
        LogNull quiet;
        recipients.appendObject(CertificateHolder::createFromDer(der.data(), uint32_t(der.size()), quiet));
        DataBuffer out;
        RecordingLog log;
        ASSERT_TRUE(_zdMsCrypto::msEncrypt(settings, reinterpret_cast<const unsigned char *>(kContent),
                                           uint32_t(std::strlen(kContent)), out, recipients, log))
            << log.m_text;
        // This is the identifier of RC2-CBC. It is the same for both key lengths, so the effective
        // bits have to travel in the parameters; openssl recovers the text only if they are
        // written correctly.
        EXPECT_TRUE(log.has("D:encryptOid=1.2.840.113549.3.2"));
        EXPECT_TRUE(log.has(std::string("D:rc2_numBits=") + r.rc2Bits));
        EXPECT_TRUE(log.has("D:numCerts=1"));
        const std::string env = folder.file("sealed.p7m"), plain = folder.file("plain.txt");
        FILE *f = std::fopen(env.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(out.getData(), 1, out.getSize(), f);
        // Closing flushes the file, which has to happen before openssl reads it.
        std::fclose(f);
        std::string printed;
        // Error output is captured along with the rest, so a failed run prints openssl's own
        // reason in the test log.
        ASSERT_EQ(pkitest::shell("openssl cms -decrypt" + zdtest::opensslProviderArgs(legacy) +
                                     " -binary -inform DER -in '" + env + "' -inkey '" + folder.file("to.key") +
                                     "' -recip '" + folder.file("to.crt") + "' -out '" + plain + "' 2>&1",
                                 &printed),
                  0)
            << printed;
        const Bytes opened = pkitest::readFile(plain);
        EXPECT_EQ(std::string(opened.begin(), opened.end()), kContent);
    }
}

TEST(MsEncryptTest, Refusals)
{
    CryptoFolder folder;
    CryptoSettings2 settings;
    ExtPtrArray recipients;
    DataBuffer out;
    // Known content placed in the output first: the check at the end shows that none of the three
    // refusals touched it.
    out.appendStr("kept");
    RecordingLog log;
    // The size check comes first here, as the recipient list is empty too and yet the message is
    // about the data.
    EXPECT_FALSE(_zdMsCrypto::msEncrypt(settings, nullptr, 0, out, recipients, log));
    EXPECT_TRUE(log.has("E:Nothing to encrypt, data size is zero"));
    const unsigned char byte = 'x';
    EXPECT_FALSE(_zdMsCrypto::msEncrypt(settings, &byte, 1, out, recipients, log)); // no recipients
    EXPECT_TRUE(log.has("D:numCerts=0"));
    // A null entry makes the array non-empty, so the call gets past the missing-recipient case and
    // has to notice that the entry holds no certificate.
    recipients.appendObject(nullptr);
    EXPECT_FALSE(_zdMsCrypto::msEncrypt(settings, &byte, 1, out, recipients, log));
    EXPECT_TRUE(log.has("E:Internal error with certificate array."));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "kept");
}

} // namespace
