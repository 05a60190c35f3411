// CryptDecodeObject over the extensions of certificates made by openssl:
// every alternative-name form, both key identifiers, the extended key usage,
// the size-first protocol and the refusals.
#include <gtest/gtest.h>

#include "pki/capi/DecodedExtension.h"
#include "platform/win32/LastError.h"
#include "tests/pki/capi/CapiTestSupport.h"

using namespace capi;
using capitest::Bytes;
using capitest::CryptoFolder;

namespace {

// Cuts each wide character down to one char, which is right only for ASCII, and that is all these
// certificates contain. A null pointer gives the empty string.
std::string narrow(const wchar_t *w)
{
    std::string s;
    for (; w && *w; ++w)
        s += char(*w);
    return s;
}

// Prints the bytes in memory order, without turning integers round, so a serial shows up reversed.
std::string hex(const CRYPT_INTEGER_BLOB &b) { return pkitest::toHex(b.pbData, b.cbData); }

// One certificate carries all the extensions, and each test decodes them out of the context that
// lives from SetUp to TearDown.
class CryptDecodeObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        // The seven names are written in the order in which the test reads them back. The dirName
        // entry names a section and not a value, so it needs the configuration file, which
        // writeConfig() creates while this argument is being built, before openssl starts.
        der = capitest::makeCert(
            folder, "alt", "/CN=Alt",
            "-set_serial 0x0A0B0C -addext 'subjectAltName=email:a@example.com,DNS:www.example.com,"
            "URI:http://example.com/x,IP:192.0.2.7,dirName:dir,RID:1.2.3.4,otherName:1.3.6.1.4.1.311.20.2.3;UTF8:u@x'"
            " -addext 'extendedKeyUsage=emailProtection,serverAuth' -addext 'authorityKeyIdentifier=keyid,issuer:always'"
            " -config '" + writeConfig() + "'");
        ASSERT_FALSE(der.empty());
        ctx = CertCreateCertificateContext(1, der.data(), DWORD(der.size()));
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override { CertFreeCertificateContext(ctx); }
    std::string writeConfig()
    {
        const std::string path = folder.file("alt.cnf");
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the path is handed to openssl.
        std::ofstream(path) << "[req]\ndistinguished_name = dn\n[dn]\n[dir]\nCN = Dir Name\nO = Acme\n";
        return path;
    }
    // A missing extension is recorded as a failure and answered with an empty static one, so that
    // the caller never follows a null pointer. A found one points into ctx and is valid until
    // TearDown.
    const CERT_EXTENSION &ext(const char *oid)
    {
        const CERT_EXTENSION *e = CertFindExtension(oid, ctx->pCertInfo->cExtension, ctx->pCertInfo->rgExtension);
        EXPECT_NE(e, nullptr) << oid;
        static const CERT_EXTENSION none{};
        return e ? *e : none;
    }
    CryptoFolder folder;
    Bytes der;
    PCCERT_CONTEXT ctx = nullptr;
};

TEST_F(CryptDecodeObjectTest, AlternativeNamesInEveryForm)
{
    // The decoded object owns the memory that names and its entries point into, so it has to stay
    // in scope for the whole test.
    DecodedExtension decoded(ext("2.5.29.17"));
    const CERT_ALT_NAME_INFO *names = decoded.as<CERT_ALT_NAME_INFO>();
    ASSERT_NE(names, nullptr);
    // Fatal, because the checks below index entries 0 to 6.
    ASSERT_EQ(names->cAltEntry, 7u);
    const CERT_ALT_NAME_ENTRY *e = names->rgAltEntry;
    // The entry holds a union, and the choice tells which member is set; that is why it is checked
    // before each value.
    EXPECT_EQ(e[0].dwAltNameChoice, CERT_ALT_NAME_RFC822_NAME);
    EXPECT_EQ(narrow(e[0].pwszRfc822Name), "a@example.com");
    EXPECT_EQ(e[1].dwAltNameChoice, CERT_ALT_NAME_DNS_NAME);
    EXPECT_EQ(narrow(e[1].pwszDNSName), "www.example.com");
    EXPECT_EQ(e[2].dwAltNameChoice, CERT_ALT_NAME_URL);
    EXPECT_EQ(narrow(e[2].pwszURL), "http://example.com/x");
    EXPECT_EQ(e[3].dwAltNameChoice, CERT_ALT_NAME_IP_ADDRESS);
    EXPECT_EQ(hex(e[3].IPAddress), "c0000207");
    EXPECT_EQ(e[4].dwAltNameChoice, CERT_ALT_NAME_DIRECTORY_NAME);
    wchar_t text[128];
    // A directory name stays DER-encoded inside the decoded entry and needs this second step to
    // become text. The 128 counts wide characters, not bytes.
    CertNameToStrW(1, &e[4].DirectoryName, CERT_X500_NAME_STR, text, 128);
    EXPECT_EQ(narrow(text), "CN=Dir Name, O=Acme");
    EXPECT_EQ(e[5].dwAltNameChoice, CERT_ALT_NAME_REGISTERED_ID);
    EXPECT_STREQ(e[5].pszRegisteredID, "1.2.3.4");
    EXPECT_EQ(e[6].dwAltNameChoice, CERT_ALT_NAME_OTHER_NAME);
    EXPECT_STREQ(e[6].pOtherName->pszObjId, "1.3.6.1.4.1.311.20.2.3");
    // The value keeps its outer tag: a0 05 wraps five bytes, 0c 03 starts a string of three, and
    // 75 40 78 spell "u@x".
    EXPECT_EQ(hex(e[6].pOtherName->Value), "a0050c03754078"); // [0] EXPLICIT UTF8String "u@x"
}

TEST_F(CryptDecodeObjectTest, KeyIdentifiersAndKeyUsage)
{
    DecodedExtension ski(ext("2.5.29.14")), aki(ext("2.5.29.35")), eku(ext("2.5.29.37"));
    const CRYPT_DATA_BLOB *subjectId = ski.as<CRYPT_DATA_BLOB>();
    const CERT_AUTHORITY_KEY_ID2_INFO *authority = aki.as<CERT_AUTHORITY_KEY_ID2_INFO>();
    ASSERT_NE(subjectId, nullptr);
    ASSERT_NE(authority, nullptr);
    // 20 bytes is the length of a SHA-1 hash, openssl's usual way to form this identifier.
    EXPECT_EQ(subjectId->cbData, 20u);
    EXPECT_EQ(authority->KeyId.cbData, 0u) << "openssl leaves the key id out of a self-signed certificate";
    // The serial 0A0B0C comes out as 0c 0b 0a, the CryptoAPI order for integers.
    EXPECT_EQ(hex(authority->AuthorityCertSerialNumber), "0c0b0a") << "least significant byte first";
    ASSERT_EQ(authority->AuthorityCertIssuer.cAltEntry, 1u);
    EXPECT_EQ(authority->AuthorityCertIssuer.rgAltEntry[0].dwAltNameChoice, CERT_ALT_NAME_DIRECTORY_NAME);

    const CERT_ENHKEY_USAGE *usage = eku.as<CERT_ENHKEY_USAGE>();
    ASSERT_NE(usage, nullptr);
    ASSERT_EQ(usage->cUsageIdentifier, 2u);
    // The usages keep the certificate's order, e-mail protection before server authentication,
    // although their numbers would sort the other way.
    EXPECT_STREQ(usage->rgpszUsageIdentifier[0], "1.3.6.1.5.5.7.3.4");
    EXPECT_STREQ(usage->rgpszUsageIdentifier[1], "1.3.6.1.5.5.7.3.1");

    // The X509_* numbers name the same decoders.
    const CERT_EXTENSION &e = ext("2.5.29.37");
    DWORD byOid = 0, byNumber = 0;
    EXPECT_TRUE(CryptDecodeObject(0x10001, "2.5.29.37", e.Value.pbData, e.Value.cbData, 0, nullptr, &byOid));
    // The type argument is either an OID string or a small number cast to a pointer, so the cast
    // is part of the calling convention. Equal sizes from the two calls show that both lead to the
    // same decoding.
    EXPECT_TRUE(CryptDecodeObject(0x10001, reinterpret_cast<LPCSTR>(X509_ENHANCED_KEY_USAGE), e.Value.pbData,
                                  e.Value.cbData, 0, nullptr, &byNumber));
    EXPECT_EQ(byOid, byNumber);
}

TEST_F(CryptDecodeObjectTest, SizeFirstAndRefusals)
{
    const CERT_EXTENSION &e = ext("2.5.29.17");
    DWORD need = 0;
    ASSERT_TRUE(CryptDecodeObject(0x10001, "2.5.29.17", e.Value.pbData, e.Value.cbData, 0, nullptr, &need));
    // Words of eight bytes give the block the alignment that a structure with pointers needs.
    // Dividing and adding one always covers the size: 100 bytes give 13 words, or 104 bytes.
    std::vector<uint64_t> block(need / 8 + 1);
    // One byte too few is the tightest case: the call must fail and put the full size back into
    // the variable, so that a caller can try again.
    DWORD small = need - 1;
    EXPECT_FALSE(CryptDecodeObject(0x10001, "2.5.29.17", e.Value.pbData, e.Value.cbData, 0, block.data(), &small));
    EXPECT_EQ(win32::GetLastError(), ERROR_MORE_DATA_CODE);
    EXPECT_EQ(small, need);

    // Each row is a tiny encoding with one thing wrong. In the second, 04 05 announces five bytes
    // and only one follows; in the last, an INTEGER stands where an OID is expected.
    const struct {
        const char *type;
        Bytes der;
        DWORD error;
    } rows[] = {
        {"1.2.3", {0x04, 0x00}, 2},                                 // no decoder for the type
        {"2.5.29.14", {0x04, 0x05, 0x01}, CRYPT_E_ASN1_BADTAG},     // length past the end
        {"2.5.29.14", {0x02, 0x01, 0x01}, CRYPT_E_ASN1_BADTAG},     // not an OCTET STRING
        {"2.5.29.17", {0x30, 0x03, 0xA3, 0x01, 0x00}, CRYPT_E_ASN1_BADTAG}, // x400Address
        {"2.5.29.37", {0x30, 0x03, 0x02, 0x01, 0x01}, CRYPT_E_ASN1_BADTAG},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.type);
        DWORD n = 0;
        // The buffer is null here, so bad input has to be refused in the sizing call already.
        EXPECT_FALSE(CryptDecodeObject(0x10001, r.type, r.der.data(), DWORD(r.der.size()), 0, nullptr, &n));
        EXPECT_EQ(win32::GetLastError(), r.error);
    }
}

} // namespace
