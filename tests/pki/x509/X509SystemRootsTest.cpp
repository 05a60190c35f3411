// A self-signed certificate is trusted through the system ROOT stores (the CA
// bundle and the ROOT folders) only while TrustSystemCaRoots is on, and only
// when the root there has its public key.
#include <gtest/gtest.h>

#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "tests/pki/capi/CapiTestSupport.h"

namespace {

struct SwitchReset {
    ~SwitchReset() { TrustedRoots::TrustSystemCaRoots = true; }
};

TEST(X509SystemRoots, BundleVouchesForItsRootsOnlyWithTheSwitchAndTheKey)
{
    PKI_REQUIRE_PEER("openssl");
    capitest::CryptoFolder folder;
    SwitchReset reset;
    const std::string d = folder.file("");
    // forged: the same name and key identifier as root, another key.
    ASSERT_EQ(pkitest::shell("cd '" + d + "' && openssl req -x509 -newkey rsa:1024 -nodes -keyout r.key "
                             "-subj '/CN=Bundle Root/O=T' -days 30 -out root.pem 2>/dev/null && "
                             "ski=$(openssl x509 -in root.pem -noout -ext subjectKeyIdentifier | tail -1 | tr -d ' ') && "
                             "openssl req -x509 -newkey rsa:1024 -nodes -keyout f.key -subj '/CN=Bundle Root/O=T' "
                             "-addext \"subjectKeyIdentifier=$ski\" -days 30 -outform DER -out forged.der 2>/dev/null && "
                             "openssl x509 -in root.pem -outform DER -out root.der"),
              0);
    LogNull log;
    auto verdict = [&](const char *file) {
        const pkitest::Bytes der = pkitest::readFile(folder.file(file));
        Certificate *c = Certificate::certCreateFromDer(der.data(), uint32_t(der.size()), nullptr, log);
        if (!c)
            return false;
        c->addRef();
        const bool ok = c->verifySignature(c, log);
        c->release();
        return ok;
    };
    EXPECT_FALSE(verdict("root.der")) << "no bundle";
    ::setenv("ZANDREL_CA_BUNDLE", folder.file("root.pem").c_str(), 1);
    EXPECT_TRUE(verdict("root.der"));
    EXPECT_FALSE(verdict("forged.der")) << "same name and key identifier, other key";
    TrustedRoots::TrustSystemCaRoots = false;
    EXPECT_FALSE(verdict("root.der"));
}

} // namespace
