// The stand-in's certificate stores: system stores as folders, the ROOT stores
// over the CA bundle, file stores as PEM bundles, contexts and properties.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "pki/capi/Crypt32.h"
#include "platform/cryptoapi/CryptoStorage.h"
#include "platform/win32/LastError.h"
#include "tests/pki/capi/CapiTestSupport.h"

using namespace capi;
using capitest::Bytes;
using capitest::CryptoFolder;

namespace {

// Drives the certificate store calls in a folder made for each test, with two self-signed
// certificates from openssl. Many tests write through one handle, close it and open the store
// again, so that what they then see was read back from disk. openSystem takes true for the machine
// and false for the user, and its last argument asks for read-only. Contexts follow the Windows
// rules: enumerating or finding onwards releases the context passed in, deleting releases the one
// deleted, and any other must be freed by the test.
class CertStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        // A serial with its top bit set, so that its DER content leads with the
        // sign byte openssl does not print.
        alice = capitest::makeCert(folder, "alice", "/CN=Alice/O=Acme", "-set_serial 0x8A5EC0DE5EC0DE");
        bob = capitest::makeCert(folder, "bob", "/CN=Bob/O=Acme");
        ASSERT_FALSE(alice.empty());
        ASSERT_FALSE(bob.empty());
    }
    // Replaces by default, so adding the same certificate twice succeeds unless a test passes a
    // stricter disposition.
    bool add(HCERTSTORE s, const Bytes &der, DWORD disposition = CERT_STORE_ADD_REPLACE_EXISTING)
    {
        return CertAddEncodedCertificateToStore(s, 1, der.data(), DWORD(der.size()), disposition, nullptr);
    }
    CryptoFolder folder;
    Bytes alice, bob;
};

TEST_F(CertStoreTest, SystemStoreKeepsCertificatesAsFilesPerLocation)
{
    HCERTSTORE my = capitest::openSystem(false, "MY", false);
    ASSERT_NE(my, nullptr);
    EXPECT_TRUE(add(my, alice));
    EXPECT_TRUE(add(my, bob));
    CertCloseStore(my, 0);

    namespace fs = std::filesystem;
    // Counts by extension, because properties and CRLs can lie in the same folder as the .cer
    // files.
    int files = 0;
    for (const auto &e : fs::directory_iterator(folder.crypto("stores/user/my")))
        files += e.path().extension() == ".cer";
    EXPECT_EQ(files, 2);
    struct stat st {};
    ASSERT_EQ(::stat(folder.crypto("stores/user/my").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: the owner may do
    // everything, group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened in lower case this time: "MY" and "my" name the same store, whose folder is in lower
    // case.
    HCERTSTORE again = capitest::openSystem(false, "my", true);
    EXPECT_EQ(capitest::countCerts(again), 2);
    CertCloseStore(again, 0);
    // Nothing was ever written for the machine, yet a read-only open still gives a store. It is
    // empty, so the user's certificates do not leak into it.
    HCERTSTORE machine = capitest::openSystem(true, "MY", true);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(capitest::countCerts(machine), 0);
    CertCloseStore(machine, 0);
}

// A FIFO or a folder where a certificate, its properties or a CRL belong is
// passed over at once: the store opens with the certificates that are files.
TEST_F(CertStoreTest, StoreFilesThatAreNoRegularFilesArePassedOver)
{
    HCERTSTORE my = capitest::openSystem(false, "MY", false);
    ASSERT_TRUE(add(my, alice));
    CertCloseStore(my, 0);
    // The trailing slash lets the names below be appended directly.
    const std::string dir = folder.crypto("stores/user/my/");
    // The name under which the store filed Alice is looked up, not assumed, so that the .props
    // FIFO lands exactly where her properties are looked for.
    std::string aliceName;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".cer")
            aliceName = e.path().stem().string();
    // Opening a FIFO to read normally waits for a writer, and none ever comes here. A store that
    // opened it blindly would hang the test, not fail it.
    ASSERT_EQ(::mkfifo((dir + "fifo.cer").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + aliceName + ".props").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "fifo.crl").c_str(), 0600), 0);
    // The extension matches, so a filter that goes by name alone would take this folder for a
    // certificate.
    ASSERT_TRUE(std::filesystem::create_directory(dir + "folder.cer"));
    HCERTSTORE again = capitest::openSystem(false, "MY", true);
    ASSERT_NE(again, nullptr);
    // Alice still counts although her properties cannot be read.
    EXPECT_EQ(capitest::countCerts(again), 1);
    CertCloseStore(again, 0);
    EXPECT_TRUE(cryptoapi::storage::loadStoreCrls(dir).empty()); // the revocation check's read
}

TEST_F(CertStoreTest, ReadOnlyOpenRefusesChangesAndWritesNothing)
{
    // This store has no folder yet, and opening it read-only must succeed all the same.
    HCERTSTORE ro = capitest::openSystem(false, "CA", true);
    ASSERT_NE(ro, nullptr);
    EXPECT_FALSE(add(ro, alice));
    EXPECT_EQ(win32::GetLastError(), ERROR_ACCESS_DENIED_CODE);
    CertCloseStore(ro, 0);
    // Looks at the top folder, so neither the open nor the refused add may have created anything
    // beneath it.
    EXPECT_FALSE(std::filesystem::exists(folder.crypto("")));
}

TEST_F(CertStoreTest, AddDispositionsAndDelete)
{
    HCERTSTORE s = capitest::openSystem(false, "ADDRESSBOOK", false);
    ASSERT_TRUE(add(s, alice, CERT_STORE_ADD_NEW));
    EXPECT_FALSE(add(s, alice, CERT_STORE_ADD_NEW));
    EXPECT_EQ(win32::GetLastError(), CRYPT_E_EXISTS);
    // The stored certificate is the very same one and so not older; "newer" is refused with the
    // same code as "new".
    EXPECT_FALSE(add(s, alice, CERT_STORE_ADD_NEWER));
    EXPECT_EQ(win32::GetLastError(), CRYPT_E_EXISTS);
    EXPECT_TRUE(add(s, alice, CERT_STORE_ADD_REPLACE_EXISTING));
    EXPECT_EQ(capitest::countCerts(s), 1);

    // The context is handed to the delete call below, which releases it, so the test does not free
    // it.
    PCCERT_CONTEXT c = CertEnumCertificatesInStore(s, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(CertDeleteCertificateFromStore(c));
    EXPECT_EQ(capitest::countCerts(s), 0);
    CertCloseStore(s, 0);
    // A fresh handle shows that the deletion reached the disk and not just the first handle.
    HCERTSTORE again = capitest::openSystem(false, "ADDRESSBOOK", true);
    EXPECT_EQ(capitest::countCerts(again), 0);
    CertCloseStore(again, 0);
}

TEST_F(CertStoreTest, RootStoresAnswerTheBundleAndTheirFolders)
{
    const std::string bundle = folder.file("bundle.pem");
    // The bundle holds Alice alone, converted from DER to PEM. Bob is added through the store, so
    // each certificate has a different origin.
    ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + folder.file("alice.der") + "' > '" + bundle + "'"),
              0);
    ::setenv("ZANDREL_CA_BUNDLE", bundle.c_str(), 1);
    HCERTSTORE root = capitest::openSystem(true, "ROOT", false);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(add(root, bob));
    // One from the bundle and one from the store's own folder.
    EXPECT_EQ(capitest::countCerts(root), 2);
    // The bundle's certificates come before those of the folder, so the first one is Alice, which
    // the deletion below relies on.
    PCCERT_CONTEXT first = CertEnumCertificatesInStore(root, nullptr);
    EXPECT_EQ(capitest::subjectText(first), "CN=Alice, O=Acme");
    EXPECT_FALSE(CertDeleteCertificateFromStore(first)) << "the bundle is not written";
    CertCloseStore(root, 0);

    ::setenv("ZANDREL_CA_BUNDLE", "", 1);
    HCERTSTORE none = capitest::openSystem(true, "ROOT", true);
    // Bob remains, since adding him wrote to the folder and not to the bundle.
    EXPECT_EQ(capitest::countCerts(none), 1);
    CertCloseStore(none, 0);
}

TEST_F(CertStoreTest, TheSystemBundleLoadsWhole)
{
    // Read from the installed bundle by the test's own helper, as a list to compare with that does
    // not come from the store.
    const std::vector<Bytes> expected = pkitest::pemCertificates();
    ASSERT_FALSE(expected.empty()) << "ca-certificates is not installed";
    ::unsetenv("ZANDREL_CA_BUNDLE");
    HCERTSTORE root = capitest::openSystem(false, "ROOT", true);
    ASSERT_NE(root, nullptr);
    size_t i = 0;
    // Passing c back releases it and fetches the next, so a full run leaves nothing to free. The
    // index moves on after each fetch.
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(root, nullptr); c; c = CertEnumCertificatesInStore(root, c), ++i) {
        // Must come before the comparison: a store with more certificates than expected would
        // otherwise index past the end of the list.
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(Bytes(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded), expected[i]);
    }
    // Catches the opposite case, a store that ends too early. Together with the loop this checks
    // number, order and content.
    EXPECT_EQ(i, expected.size());
    CertCloseStore(root, 0);
}

TEST_F(CertStoreTest, FileStoreThatShrinksLosesItsOldBytes)
{
    const std::wstring path = capitest::wide(folder.file("store.pem"));
    // The create-new flag demands that the file does not exist yet, which holds because the folder
    // is new for this test.
    HCERTSTORE s = CertOpenStore(CERT_STORE_PROV_FILENAME_W, 0, 0, CERT_STORE_CREATE_NEW_FLAG, path.c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(add(s, alice));
    ASSERT_TRUE(add(s, bob));
    ASSERT_TRUE(CertSaveStore(s, 0, CERT_STORE_SAVE_AS_STORE, CERT_STORE_SAVE_TO_FILENAME_W, path.c_str(), 0));
    const auto twoSize = std::filesystem::file_size(folder.file("store.pem"));
    // The first certificate in the store is Alice, so Bob is the one left. The nested call is
    // sound because deleting releases the context that the enumeration returned.
    ASSERT_TRUE(CertDeleteCertificateFromStore(CertEnumCertificatesInStore(s, nullptr)));
    ASSERT_TRUE(CertSaveStore(s, 0, CERT_STORE_SAVE_AS_STORE, CERT_STORE_SAVE_TO_FILENAME_W, path.c_str(), 0));
    CertCloseStore(s, 0);
    // Writing the shorter bundle over the longer one without cutting the file would leave the size
    // as it was, with the old tail still in it.
    EXPECT_LT(std::filesystem::file_size(folder.file("store.pem")), twoSize);

    HCERTSTORE back = CertOpenStore(CERT_STORE_PROV_FILENAME_W, 0, 0, CERT_STORE_READONLY_FLAG, path.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(capitest::countCerts(back), 1);
    PCCERT_CONTEXT c = CertEnumCertificatesInStore(back, nullptr);
    EXPECT_EQ(Bytes(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded), bob);
    // This context is not passed back to the enumeration, so it has to be freed by hand.
    CertFreeCertificateContext(c);
    CertCloseStore(back, 0);
}

TEST_F(CertStoreTest, ContextCarriesTheCertificateFields)
{
    PCCERT_CONTEXT c = CertCreateCertificateContext(1, alice.data(), DWORD(alice.size()));
    ASSERT_NE(c, nullptr);
    std::string serialHex;
    // Keeps what follows "serial=" and drops the line end, so the text can be compared as it is.
    ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + folder.file("alice.der") +
                                 "' -noout -serial | cut -d= -f2 | tr -d '\\n'",
                             &serialHex),
              0);
    std::string mine;
    static const char *digits = "0123456789ABCDEF";
    // Walks from the last byte to the first, as the number is stored with its lowest byte first.
    // 8A5EC0DE5EC0DE lies in memory as DE C0 5E DE C0 5E 8A 00, so the loop prints 00, then 8A,
    // and so on. Testing before decrementing keeps the unsigned index from wrapping, also for an
    // empty serial.
    for (DWORD i = c->pCertInfo->SerialNumber.cbData; i-- > 0;) {
        // High half first, then the low one: 0x8A gives "8" and "A".
        mine += digits[c->pCertInfo->SerialNumber.pbData[i] >> 4];
        mine += digits[c->pCertInfo->SerialNumber.pbData[i] & 15];
    }
    EXPECT_EQ(serialHex, "8A5EC0DE5EC0DE");
    EXPECT_EQ(mine, "00" + serialHex) << "serial bytes are kept least significant first, with the sign byte";
    EXPECT_STREQ(c->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId, "1.2.840.113549.1.1.1");
    // Versions count from zero, so 2 stands for X.509 v3, the version that brought in extensions.
    EXPECT_EQ(c->pCertInfo->dwVersion, 2u);
    EXPECT_GT(c->pCertInfo->cExtension, 0u);

    BYTE sha[20];
    DWORD n = 0;
    // Without a buffer the call just reports the size needed, 20 bytes for SHA-1.
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, nullptr, &n));
    ASSERT_EQ(n, 20u);
    // A variable of its own, so that n still holds 20 for the full read after the refused one.
    DWORD shortSize = 4;
    EXPECT_FALSE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, sha, &shortSize));
    EXPECT_EQ(win32::GetLastError(), ERROR_MORE_DATA_CODE);
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, sha, &n));
    // "sha1 Fingerprint=AB:CD:...": the hex after '=', lower case, without the colons.
    const std::string printed =
        zdtest::mustRun("openssl x509 -inform DER -in '" + folder.file("alice.der") + "' -noout -fingerprint -sha1");
    // Reading starts behind the '=' because the label "sha1 Fingerprint" itself contains hex
    // digits, such as the a, the 1 and the F.
    std::string fp;
    for (char ch : printed.substr(printed.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            fp += char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(pkitest::toHex(sha, 20), fp);
    CertFreeCertificateContext(c);

    const Bytes junk = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_EQ(CertCreateCertificateContext(1, junk.data(), DWORD(junk.size())), nullptr);
    // One byte short of the length that the outer DER header announces, so the certificate must be
    // refused and not read past its end.
    EXPECT_EQ(CertCreateCertificateContext(1, alice.data(), DWORD(alice.size() - 1)), nullptr);
}

TEST_F(CertStoreTest, KeyProviderPropertyPersistsBesideTheCertificate)
{
    HCERTSTORE my = capitest::openSystem(true, "MY", false);
    // Receives the context of the stored certificate. Setting the property on it is what carries
    // the property into the store; a context made separately from the DER would have no store
    // behind it.
    PCCERT_CONTEXT added = nullptr;
    ASSERT_TRUE(CertAddEncodedCertificateToStore(my, 1, alice.data(), DWORD(alice.size()),
                                                 CERT_STORE_ADD_REPLACE_EXISTING, &added));
    // Arrays rather than literals, since the structure takes pointers to writable strings.
    wchar_t container[] = L"alice-keys";
    wchar_t provider[] = L"Microsoft Base Cryptographic Provider v1.0";
    CRYPT_KEY_PROV_INFO info{container, provider, PROV_RSA_FULL, CRYPT_MACHINE_KEYSET, 0, nullptr, AT_KEYEXCHANGE};
    ASSERT_TRUE(CertSetCertificateContextProperty(added, CERT_KEY_PROV_INFO_PROP_ID, 0, &info));
    CertFreeCertificateContext(added);
    CertCloseStore(my, 0);

    // The first handle is closed and this one is read-only, so the property can only have come
    // from disk.
    HCERTSTORE back = capitest::openSystem(true, "MY", true);
    PCCERT_CONTEXT c = CertEnumCertificatesInStore(back, nullptr);
    ASSERT_NE(c, nullptr);
    DWORD n = 0;
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &n));
    // Sized by the query above, for more than the bare structure: the strings it points to are
    // returned in the same block.
    std::vector<BYTE> buf(n);
    ASSERT_TRUE(CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, buf.data(), &n));
    // The pointers in got lead into buf, so it must not be used once buf is resized or gone.
    const auto *got = reinterpret_cast<const CRYPT_KEY_PROV_INFO *>(buf.data());
    EXPECT_EQ(std::wstring(got->pwszContainerName), L"alice-keys");
    EXPECT_EQ(std::wstring(got->pwszProvName), provider);
    EXPECT_EQ(got->dwProvType, PROV_RSA_FULL);
    EXPECT_EQ(got->dwFlags, CRYPT_MACHINE_KEYSET);
    EXPECT_EQ(got->dwKeySpec, AT_KEYEXCHANGE);
    CertFreeCertificateContext(c);
    CertCloseStore(back, 0);
}

TEST_F(CertStoreTest, FindsIssuerAndSubjectByIssuerAndSerial)
{
    // A memory store: the search is tested without any files.
    HCERTSTORE s = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    ASSERT_TRUE(add(s, alice));
    ASSERT_TRUE(add(s, bob));
    PCCERT_CONTEXT b = CertCreateCertificateContext(1, bob.data(), DWORD(bob.size()));
    // Bob is self-signed, so the issuer found for him is Bob himself. b was made from the bytes
    // and is not the store's own context, so the match goes by content.
    PCCERT_CONTEXT issuer = CertFindCertificateInStore(s, 0x10001, 0, CERT_FIND_ISSUER_OF, b, nullptr);
    ASSERT_NE(issuer, nullptr);
    EXPECT_EQ(capitest::subjectText(issuer), "CN=Bob, O=Acme");
    // Searching on from issuer releases it, so it is not freed again. Alice has another name and
    // must not turn up as a second issuer.
    EXPECT_EQ(CertFindCertificateInStore(s, 0x10001, 0, CERT_FIND_ISSUER_OF, b, issuer), nullptr);
    EXPECT_EQ(win32::GetLastError(), CRYPT_E_NOT_FOUND);
    // The lookup uses the issuer and serial number held in the certificate info.
    PCCERT_CONTEXT same = CertGetSubjectCertificateFromStore(s, 0x10001, b->pCertInfo);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(capitest::subjectText(same), "CN=Bob, O=Acme");
    CertFreeCertificateContext(same);
    CertFreeCertificateContext(b);
    // Both handles share one store, and it lasts until the second of them is closed.
    HCERTSTORE dup = CertDuplicateStore(s);
    CertCloseStore(s, 0);
    EXPECT_EQ(capitest::countCerts(dup), 2) << "a duplicate keeps the store open";
    CertCloseStore(dup, 0);
}

} // namespace
