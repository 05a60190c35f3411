// TLS settings: protocol-version names, the RSA minimum from the cipher list,
// and the client certificates that wait for the TLS engine.
#include <gtest/gtest.h>

#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

// One row pairs the text given to the setter with the code and the name expected back. The name
// may differ from the text, as "TLS 1.2 or lower" reads back as "TLS 1.2".
struct NameCase {
    const char *text;
    int32_t code;
    const char *name;
};

class ProtocolNames : public ::testing::TestWithParam<NameCase> {};

// The setter reports nothing about unknown text, so the code and the name read back are the only
// evidence of how it was taken.
TEST_P(ProtocolNames, ParseAndName)
{
    _clsTls tls;
    XString in(GetParam().text), out;
    tls.put_TlsProtocol(in);
    EXPECT_EQ(tls.tlsProtocolCode(), GetParam().code) << GetParam().text;
    tls.get_TlsProtocol(out);
    EXPECT_STREQ(out.getUtf8(), GetParam().name);
}

// Case, inner spaces and surrounding whitespace do not matter: three spellings give 333. Text that
// is not recognised, the empty string included, falls back to 0 and "DEFAULT".
INSTANTIATE_TEST_SUITE_P(Table, ProtocolNames,
                         ::testing::Values(NameCase{"TLS 1.2 or higher", 333, "TLS 1.2 or higher"},
                                           NameCase{"tls1.2orhigher", 333, "TLS 1.2 or higher"},
                                           NameCase{"  TLS1.2ORHIGHER \r\n", 333, "TLS 1.2 or higher"},
                                           NameCase{"SSL 3.0 or higher", 0, "DEFAULT"},
                                           NameCase{"TLS 1.3", 0, "DEFAULT"}, NameCase{"SSL 2.0", 0, "DEFAULT"},
                                           NameCase{"", 0, "DEFAULT"}, NameCase{"TLS 1.2 or lower", 33, "TLS 1.2"},
                                           NameCase{"SSL 3.0 or lower", 30, "SSL 3.0"},
                                           NameCase{"TLS 1.0 or lower", 100, "TLS 1.0 or lower"},
                                           NameCase{"TLS 1.1 or higher", 332, "TLS 1.1 or higher"}));

TEST(TlsSettings, RsaMinimumFromCipherList)
{
    // The smallest rsaNNNN entry wins whatever its position: "rsa512,rsa2048" and "rsa2048,rsa512"
    // both give 512. Without such an entry the minimum is 1024, yet a lone RSA2048 raises it to
    // 2048.
    const struct {
        const char *list;
        int32_t min;
    } rows[] = {{"TLS_RSA_WITH_AES_128_CBC_SHA, RSA2048", 2048}, {"rsa2048,rsa1024", 1024},
                {"rsa2048,rsa512", 512}, {"rsa512,rsa2048", 512}, {"rsa1024,rsa2048", 1024}, {"", 1024}};
    for (const auto &r : rows) {
        _clsTls tls;
        XString list(r.list), back;
        tls.put_AllowedCiphers(list);
        EXPECT_EQ(tls.minRsaKeySize(), r.min) << r.list;
        tls.get_AllowedCiphers(back);
        // The getter returns the list in lower case but otherwise as given, so the blank after the
        // comma in the first row must survive.
        StringBuffer lower(r.list);
        lower.toLowerCase();
        EXPECT_STREQ(back.getUtf8(), lower.getString());
    }
}

TEST(TlsSettings, ChecksAndCopies)
{
    _clsTls tls;
    EXPECT_TRUE(tls.get_RequireSslCertVerify());
    RecordingLog log;
    // The bound is inclusive: with the default minimum, 1023 bits is refused and 1024 passes.
    EXPECT_FALSE(tls.checkRsaKeySize(1023, log));
    EXPECT_TRUE(log.hasError("RSA key size is too small."));
    EXPECT_TRUE(log.hasData("minAcceptableRsaSize=1024"));
    EXPECT_TRUE(tls.checkRsaKeySize(1024, log));
    _clsTls other;
    XString proto("TLS 1.1"), pins("sha256/abc");
    other.put_TlsProtocol(proto);
    other.put_TlsPinSet(pins);
    other.put_RequireSslCertVerify(false);
    // A negotiated version belongs to a connection, not to the settings, so the copy below must
    // leave it empty in the target.
    other.setNegotiated("TLS 1.2", "X");
    tls.copyTlsSettings(other);
    // Copying an object onto itself must not clear what the previous line brought in; the checks
    // that follow see the result of both calls.
    tls.copyTlsSettings(tls);
    EXPECT_EQ(tls.tlsProtocolCode(), 32);
    EXPECT_FALSE(tls.get_RequireSslCertVerify());
    XString v;
    tls.get_NegotiatedTlsVersion(v);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_STREQ(_clsTls::negotiatedVersionName(3, 3), "TLS 1.2");
    EXPECT_STREQ(_clsTls::negotiatedVersionName(2, 0), "NONE");
}

// A client chain from a PEM file with the key; what yields no chain fails
// and leaves none; a copy of the settings shares the chain.
TEST(TlsSettings, ClientCertificateChains)
{
    zdtest::TempDir dir;
    const std::string pemPath = dir.file("client.pem");
    // The loader takes a single path, so certificate and key are joined in one file. The key is
    // written unencrypted by -nodes, which is why the empty password is enough.
    zdtest::mustRun("cd " + zdtest::shellQuote(dir.path().string()) +
                    " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2 -subj /CN=Client"
                    " 2>/dev/null && cat c.pem k.pem > client.pem");
    _clsTls tls;
    XString path(pemPath.c_str()), pw;
    ASSERT_TRUE(tls.SetSslClientCertPem(path, pw));
    SharedCertChain *chain = tls.getClientCertChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 1);
    {
        // The inner scope destroys the copy before the chain is used again, so a release too many
        // would show in the check after it.
        _clsTls copy;
        copy.copyTlsSettings(tls);
        EXPECT_EQ(copy.getClientCertChain(), chain);
    }
    // The copy's release left the original's reference.
    EXPECT_EQ(chain->getNumCerts(), 1);
    XString missing("/nonexistent.pfx");
    // A failed load also drops the chain set earlier, so the chain pointer must not be used from
    // here on.
    EXPECT_FALSE(tls.SetSslClientCertPfx(missing, pw));
    EXPECT_EQ(tls.getClientCertChain(), nullptr);
    EXPECT_FALSE(tls.SetSslClientCert(nullptr));
    XString text;
    tls.get_LastLogText(text);
    EXPECT_NE(std::string(text.getUtf8()).find("Failed."), std::string::npos);
}

} // namespace
