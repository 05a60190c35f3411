// PEM written by the PEM object, read back by OpenSSL and by us: every item
// kind, encrypted keys in both forms with the cipher asked for, attribute
// blocks and subject lines, and items added from encoded data.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "pki/api/ClsPem.h"
#include "pki/jks/UnshroudedKey2.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/Command.h"

namespace {

using containertest::text;

std::string saved(const XString &pem)
{
    const std::string f = pkitest::tempPath(".pem");
    std::ofstream(f) << const_cast<XString &>(pem).getUtf8();
    return f;
}

int run(const std::string &cmd) { return pkitest::shell(cmd + " >/dev/null 2>&1"); }

TEST(ClsPemWrite, EveryItemReadByOpenssl)
{
    ClsPem pem;
    XString bundle(text("bundle.pem").c_str()), none, out;
    ASSERT_TRUE(pem.LoadPem(bundle, none));
    ASSERT_TRUE(pem.ToPem(out));
    const std::string s = out.getUtf8();
    EXPECT_NE(s.find("-----BEGIN PRIVATE KEY-----\r\n"), std::string::npos) << "PKCS#8 unless pkcs1 is asked";
    EXPECT_LT(s.find("PUBLIC KEY"), s.find("PRIVATE KEY"));
    EXPECT_LT(s.find("PRIVATE KEY"), s.find("CERTIFICATE REQUEST"));
    EXPECT_LT(s.find("CERTIFICATE REQUEST"), s.find("BEGIN CERTIFICATE-----"));
    const std::string f = saved(out);
    EXPECT_EQ(run("openssl pkey -in " + f + " -noout"), 0);
    EXPECT_EQ(run("openssl pkey -pubin -in " + f + " -noout"), 0);
    EXPECT_EQ(run("openssl req -in " + f + " -noout"), 0);
    std::string certs;
    pkitest::shell("openssl crl2pkcs7 -nocrl -certfile " + f + " | openssl pkcs7 -print_certs | grep -c subject=",
                   &certs);
    EXPECT_EQ(certs, "3\n");
    std::remove(f.c_str());
    ClsPem back;
    ASSERT_TRUE(back.LoadPem(out, none));
    EXPECT_EQ(back.get_CertCount(), 3);
    EXPECT_EQ(back.get_CsrCount(), 1);
}

TEST(ClsPemWrite, EncryptedKeysHonourTheCipher)
{
    struct Case {
        const char *form, *cipher, *marker;
    } cases[] = {
        {"pkcs8", "aes256", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
        {"pkcs8", "3des", "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
        {"pkcs1", "aes256", "DEK-Info: AES-256-CBC,"},
        {"pkcs1", "aes128", "DEK-Info: AES-128-CBC,"},
        {"pkcs1", "3des", "DEK-Info: DES-EDE3-CBC,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.cipher);
        ClsPem pem;
        XString key(text("rsa.key").c_str()), none, form(c.form), alg(c.cipher), pw("secret"), out;
        ASSERT_TRUE(pem.LoadPem(key, none));
        pem.put_PrivateKeyForm(form);
        ASSERT_TRUE(pem.ToPemEx(false, false, false, false, alg, pw, out));
        EXPECT_NE(std::string(out.getUtf8()).find(c.marker), std::string::npos) << out.getUtf8();
        const std::string f = saved(out);
        EXPECT_EQ(run("openssl pkey -in " + f + " -passin pass:secret -noout"), 0);
        EXPECT_NE(run("openssl pkey -in " + f + " -passin pass:wrong -noout"), 0);
        std::remove(f.c_str());
    }
}

TEST(ClsPemWrite, AttributesAndSubjectLines)
{
    ClsPem pem;
    XString in(text("nodes.pem").c_str()), none, alg, out;
    ASSERT_TRUE(pem.LoadPem(in, none));
    ASSERT_TRUE(pem.ToPemEx(true, false, false, false, alg, none, out));
    const std::string s = out.getUtf8();
    EXPECT_NE(s.find("Bag Attributes\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    friendlyName: my key\r\n"), std::string::npos);
    EXPECT_NE(s.find("subject=/CN=Test Leaf/O=Zandrel Tests/OU=A, OU=B\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("issuer=/CN=Test Intermediate/O=Zandrel Tests\r\n"), std::string::npos);
    size_t subjects = 0, issuers = 0;
    for (size_t at = 0; (at = s.find("subject=/", at)) != std::string::npos; ++at)
        ++subjects;
    for (size_t at = 0; (at = s.find("issuer=/", at)) != std::string::npos; ++at)
        ++issuers;
    EXPECT_EQ(subjects, 3u);
    EXPECT_EQ(issuers, 2u) << "a self-issued root has no issuer line";
    ClsPem back;
    ASSERT_TRUE(back.LoadPem(out, none));
    EXPECT_STREQ(back.getPrivateKey(0)->attributes.friendlyName.getString(), "my key");

    XString only;
    ASSERT_TRUE(pem.ToPemEx(false, true, false, true, alg, none, only));
    EXPECT_EQ(std::string(only.getUtf8()).find("PRIVATE KEY"), std::string::npos);
    size_t n = 0;
    for (size_t at = 0; (at = std::string(only.getUtf8()).find("BEGIN CERTIFICATE", at)) != std::string::npos; ++at)
        ++n;
    EXPECT_EQ(n, 1u) << "only the first certificate";
}

TEST(ClsPemWrite, AddItem)
{
    ClsPem pem;
    const DataBuffer der = containertest::fixture("leaf.der");
    StringBuffer b64;
    b64.appendBase64(der.getData(), der.getSize());
    XString data(b64.getString()), enc("base64"), cert("certificate"), x509("x509");
    EXPECT_TRUE(pem.AddItem(cert, enc, data));
    EXPECT_EQ(pem.get_CertCount(), 1);
    EXPECT_FALSE(pem.AddItem(x509, enc, data)) << "an unknown type is refused";
    XString log;
    pem.get_LastLogText(log);
    EXPECT_NE(std::string(log.getUtf8()).find("Unrecognized item type"), std::string::npos);
    EXPECT_EQ(pem.get_CertCount(), 1);
}

} // namespace
