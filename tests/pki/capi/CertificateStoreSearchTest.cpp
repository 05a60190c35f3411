// The searches of a CertificateStore over certificates made by openssl, and
// the store object's own operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/containers/ExtPtrArray.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/MsCertificate.h"
#include "tests/pki/capi/CapiTestSupport.h"

using capitest::Bytes;
using capitest::CryptoFolder;

namespace {

// Strips newlines and carriage returns from the end only, so line breaks inside a longer output
// survive. Testing empty() before back() lets a text of nothing but line ends shrink to the empty
// string.
std::string trimmed(std::string out)
{
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A fixture step: the test stops with the command and its output when it fails.
std::string run(const std::string &cmd) { return trimmed(zdtest::mustRun(cmd)); }

// An XString made from UTF-8 text.
struct Text : XString {
    // Lets a search case build its XString argument in one expression, since the searches take an
    // XString and not a C string.
    explicit Text(const char *utf8) { appendUtf8(utf8); }
};

// gtest builds a new fixture for each test, so each one makes its own keys and certificates and
// may change the store freely. The tests depend on the order in which SetUp adds the certificates,
// because many searches return the first match.
class CertificateStoreSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        // The expired certificate below needs a shifted clock, as openssl req starts validity at
        // the current time.
        PKI_REQUIRE_PEER("faketime");
        const std::string d = folder.file("");
        // Two issuers that each issue serial 0x1234.
        make("alpha", "/CN=Alpha CA/O=alpha");
        make("beta", "/CN=Beta CA/O=beta");
        // One request is signed twice, so the two leaves share subject, key and serial and differ
        // only in their issuer. The "|| exit 1" stops the loop at the first failure; without it
        // the loop would report only the status of its last round.
        run("cd '" + d + "' && openssl req -new -newkey rsa:1024 -nodes -keyout leaf.key -subj '/CN=Leaf' -out leaf.csr && "
            "for ca in alpha beta; do openssl x509 -req -in leaf.csr -CA $ca.pem -CAkey $ca.key -set_serial 0x1234 "
            "-days 30 -out leaf-$ca.pem || exit 1; done");
        // A serial of its own: openssl prints a random one without the zero byte
        // its DER form leads with when the top bit is set, which the store keeps.
        make("carol", "/CN=Carol/O=Acme/OU=Dev/L=Austin/ST=Texas/C=US/emailAddress=Carol@Example.com",
             "-set_serial 0x5EC0DE5EC0DE");
        // Dave's organization differs from the others' "Acme" only in its first letter, and his
        // address stands only in the alternative name. The serverAuth usage makes him the
        // certificate that a search for secure e-mail has to pass over.
        make("dave", "/CN=Dave/O=acme", "-addext 'subjectAltName=email:dave@example.com' "
                                         "-addext 'extendedKeyUsage=serverAuth'");
        // Erin has no E= in her subject, so her address can be found only through the alternative
        // name.
        make("erin", "/CN=Erin/O=Acme", "-addext 'subjectAltName=email: erin@example.com'");
        // The plus sign puts CN and serialNumber into one relative name, so the DN text reads
        // "CN=Eve + SERIALNUMBER=123456789" and the CN does not end at a comma.
        make("eve", "/CN=Eve+serialNumber=123456789/O=Acme");
        // A comma inside the value forces quotes in the DN text, which a search by the plain name
        // has to see through.
        make("quoted", "/CN=Smith, John/O=Acme");
        // With the clock at 1 January 2020 and 30 days of validity, this certificate ended on 31
        // January 2020. It shares its CN with the next one, so only validity can decide between
        // them.
        make("old-frank", "/CN=Frank/O=Old", "", "faketime '2020-01-01 00:00:00' ");
        make("frank", "/CN=Frank/O=New");
        store.reset(CertificateStore::openMemoryStore(log));
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // the store without checking it again.
        ASSERT_TRUE(store);
        // Store order: the expired Frank before the valid one; alpha's leaf before beta's.
        for (const char *n : {"alpha", "beta", "leaf-alpha", "leaf-beta", "carol", "dave", "erin", "eve", "quoted",
                              "old-frank", "frank"})
            add(n);
    }
    // Makes name.key and name.pem, self-signed. The prefix stands directly before openssl so that
    // faketime wraps that command alone, and extra comes after the common options. With -nodes the
    // key is unencrypted, so later steps can sign with it without a passphrase.
    void make(const std::string &name, const std::string &subj, const std::string &extra = "",
              const std::string &prefix = "")
    {
        run("cd '" + folder.file("") + "' && " + prefix + "openssl req -x509 -newkey rsa:1024 -nodes -keyout " + name +
            ".key -subj '" + subj + "' -days 30 " + extra + " -out " + name + ".pem");
    }
    // Adds to whatever store the fixture holds at that moment, which lets a test swap in an empty
    // store and keep using this helper. The ASSERT leaves only this function: a caller goes on
    // after a failure.
    void add(const std::string &name)
    {
        const std::string der = folder.file(name + ".der");
        // The store call takes one DER encoding, so the PEM file is converted first.
        run("openssl x509 -in '" + folder.file(name + ".pem") + "' -outform DER -out '" + der + "'");
        const Bytes b = pkitest::readFile(der);
        // CERT_STORE_ADD_ALWAYS adds without looking for an existing copy, and the null last
        // argument asks for no context back, so there is nothing to free here.
        ASSERT_TRUE(capi::CertAddEncodedCertificateToStore(store->getStoreHandle(), 1, b.data(), DWORD(b.size()),
                                                           capi::CERT_STORE_ADD_ALWAYS, nullptr))
            << name;
    }
    // A field openssl prints, cut to its value by post (a filter on openssl's output).
    std::string field(const std::string &name, const std::string &what, const std::string &post)
    {
        // The printed text goes to the filter as its input: "serial=5EC0DE5EC0DE" through cut -d=
        // -f2 leaves "5EC0DE5EC0DE".
        const std::string printed = run("openssl x509 -in '" + folder.file(name + ".pem") + "' -noout " + what);
        return trimmed(zdtest::mustRun(post, printed));
    }
    // Turns a miss into the text "(none)", so hits and misses go through the same string
    // comparison. The pointer stays the caller's to free.
    static std::string subjectOf(MsCertificate *m)
    {
        if (!m)
            return "(none)";
        XString dn;
        m->getSubjectDn(dn);
        return dn.getUtf8();
    }

    // Members are destroyed in reverse order, so the store goes before the log it was opened with
    // and before the folder.
    CryptoFolder folder;
    LogNull log;
    std::unique_ptr<CertificateStore> store;
};

TEST_F(CertificateStoreSearchTest, EachSearchFindsItsCertificate)
{
    // openssl prints the fingerprint as byte pairs with colons after an equals sign; the filter
    // leaves 40 bare hex digits.
    const std::string thumb = field("carol", "-fingerprint -sha1", "cut -d= -f2 | tr -d ':'");
    const std::string carolSerial = field("carol", "-serial", "cut -d= -f2");
    // The identifier stands on the last line, below the extension's heading.
    const std::string skiHex = field("erin", "-ext subjectKeyIdentifier", "tail -1 | tr -d ' :'");
    DataBuffer ski;
    // openssl prints the identifier in hex, while the search by subject key id takes base64, so
    // the bytes are decoded and encoded again.
    ski.appendEncoded(skiHex.c_str(), "hex");
    StringBuffer skiB64;
    ski.encodeDb("base64", skiB64);

    // The search is held as a function so that it runs in the loop below, one at a time. What it
    // returns belongs to the caller, and want is the subject expected, or "(none)" for a miss.
    struct Case {
        const char *what;
        std::function<MsCertificate *()> search;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"serial and issuer CN: the second issuer", [&] { return store->findCertBySerialAndIssuerCN("1234", "Beta CA", log); },
         "CN=Leaf"},
        {"issuer CN takes the comma", [&] { return store->findCertBySerialAndIssuerCN("1234", "Alpha C", log); }, "(none)"},
        {"issuer as a whole DN", [&] { return store->findCertBySerialAndIssuerCN("1234", " CN=Beta CA, O=beta ", log); },
         "CN=Leaf"},
        {"serial alone, any case", [&] { return store->findBySerialNumber(carolSerial.c_str()); },
         "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com"},
        {"thumbprint, lower case", [&] {
             std::string lower;
             // The cast matters because tolower is undefined for a negative char.
             for (char c : thumb)
                 lower += char(std::tolower(static_cast<unsigned char>(c)));
             return store->findBySha1Thumbprint(lower.c_str());
         },
         "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com"},
        {"O counts letter case", [&] { Text v("acme"); return store->findByOrganization(v, log); }, "CN=Dave, O=acme"},
        {"E ignores letter case", [&] { Text v("carol@example.com"); return store->findBySubjectPart("E", v, log); },
         "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com"},
        {"ST after the S rewrite", [&] { Text v("Texas"); return store->findBySubjectPart("ST", v, log); },
         "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com"},
        {"CN without the SERIALNUMBER tail", [&] { Text v("Eve"); return store->findByCommonName(v, log); },
         "CN=Eve + SERIALNUMBER=123456789, O=Acme"},
        {"quoted CN", [&] { Text v("Smith, John"); return store->findByCommonName(v, log); },
         "CN=\"Smith, John\", O=Acme"},
        {"valid before expired", [&] { Text v("Frank"); return store->findByCommonName(v, log); }, "CN=Frank, O=New"},
        {"whole DN", [&] { Text v("CN=Dave, O=acme"); return store->findBySubjectPart("DN", v, log); },
         "CN=Dave, O=acme"},
        {"RFC 822 name, trimmed", [&] { Text v("erin@example.com"); return store->findByEmailAddress(v, log); },
         "CN=Erin, O=Acme"},
        {"RFC 822 name counts letter case",
         [&] { Text v("Erin@example.com"); return store->findCertByRfc822Name(v, false, false, log); }, "(none)"},
        {"secure e-mail passes over a server-only EKU",
         [&] { Text v("dave@example.com"); return store->findCertByRfc822Name(v, false, true, log); }, "(none)"},
        {"secure e-mail falls back to any", [&] { Text v("dave@example.com"); return store->findCertForSecureEmail(v, log); },
         "CN=Dave, O=acme"},
        {"subject key id", [&] { return store->findCertBySubjectKeyId(skiB64.getString(), false, log); }, "CN=Erin, O=Acme"},
        {"any part: an OU", [&] { Text v("Dev"); return store->findByAnySubjectPart(v, log); },
         "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com"},
    };
    for (const Case &c : cases) {
        // The unique_ptr frees the result in each round. As the check is an EXPECT, one failing
        // case does not hide the later ones.
        std::unique_ptr<MsCertificate> found(c.search());
        EXPECT_EQ(subjectOf(found.get()), c.want) << c.what;
    }
}

// Follows a leaf to its issuer and then uses the issuer's own name and key id. Alpha's leaf has
// the same serial and comes earlier in the store, so reaching Beta CA shows that the issuer name
// took part in the choice.
TEST_F(CertificateStoreSearchTest, IssuerSearchesAndEmailIndex)
{
    std::unique_ptr<MsCertificate> leaf(store->findCertBySerialAndIssuerCN("1234", "Beta CA", log));
    ASSERT_TRUE(leaf);
    std::unique_ptr<MsCertificate> issuer(store->msFindIssuer(*leaf, log));
    EXPECT_EQ(subjectOf(issuer.get()), "CN=Beta CA, O=beta");

    DataBuffer ski, aki;
    // Only the subject key id is used further on; the call fills both identifiers in one go.
    MsCertificate::keyIdsOfContext(issuer->getCertContext(), ski, aki);
    Text cn("Beta CA");
    // Beta CA signed itself, so its subject and issuer agree. The third argument alone decides the
    // outcome: false refuses such a certificate, true returns it for the same name and key id.
    std::unique_ptr<MsCertificate> selfIssued(store->findCertByCnAndKeyId(cn, ski, false, log));
    EXPECT_FALSE(selfIssued) << "self-issued refused";
    std::unique_ptr<MsCertificate> allowed(store->findCertByCnAndKeyId(cn, ski, true, log));
    EXPECT_EQ(subjectOf(allowed.get()), "CN=Beta CA, O=beta");

    // E-mail certificates in store order: Carol (E=), Erin (RFC 822); Dave's EKU is server-only.
    int32_t count = -1;
    std::unique_ptr<MsCertificate> first(store->emailCertAt(0, count, log));
    EXPECT_EQ(subjectOf(first.get()), "CN=Carol, O=Acme, OU=Dev, L=Austin, ST=Texas, C=US, E=Carol@Example.com");
    // For index 1 the count ends at 1, the number of e-mail certificates passed before the hit.
    std::unique_ptr<MsCertificate> second(store->emailCertAt(1, count, log));
    EXPECT_EQ(subjectOf(second.get()), "CN=Erin, O=Acme");
    EXPECT_EQ(count, 1);
    // No certificate has index -1, so the walk runs to the end of the store and the count becomes
    // the total, here 2.
    EXPECT_EQ(store->emailCertAt(-1, count, log), nullptr);
    EXPECT_EQ(count, 2);
}

// Two certificates with one subject and one key also share their key identifier, so the search
// value fits both. The cross-certificate is added first, so store order alone would keep returning
// it.
TEST_F(CertificateStoreSearchTest, PreferSelfIssuedKeyPicksTheRootOverACrossCertificate)
{
    // The request is made from root.pem itself, which carries over its subject and public key. The
    // extension file is needed so that the cross-certificate gets a key identifier, hashed from
    // that same key and therefore equal to root's.
    const std::string d = folder.file("");
    // A cross-certificate: root's key and subject, signed by alpha.
    run("cd '" + d + "' && openssl req -x509 -newkey rsa:1024 -nodes -keyout root.key -subj '/CN=Root' -days 30 "
        "-out root.pem && openssl x509 -x509toreq -in root.pem -signkey root.key -out root.csr && "
        "printf 'subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n' > ext.cnf && "
        "openssl x509 -req -in root.csr -CA alpha.pem -CAkey alpha.key -set_serial 7 -days 30 -extfile ext.cnf "
        "-out cross.pem");
    std::unique_ptr<CertificateStore> s(CertificateStore::openMemoryStore(log));
    // The helper add() writes to the fixture's store, so the empty store has to take its place.
    // The filled one lives on in s until the test ends; alpha's key and certificate are read from
    // files.
    store.swap(s);
    add("cross");
    // The value comes from root's file, so it can be searched for before root is in the store.
    const std::string skiHex = field("root", "-ext subjectKeyIdentifier", "tail -1 | tr -d ' :'");
    DataBuffer ski;
    ski.appendEncoded(skiHex.c_str(), "hex");
    StringBuffer b64;
    ski.encodeDb("base64", b64);
    // The true asks for a preference and not a filter: with no self-issued match present, the
    // cross-certificate is still returned.
    std::unique_ptr<MsCertificate> onlyCross(store->findCertBySubjectKeyId(b64.getString(), true, log));
    ASSERT_TRUE(onlyCross);
    XString issuer;
    onlyCross->getIssuerDn(issuer);
    EXPECT_STREQ(issuer.getUtf8(), "CN=Alpha CA, O=alpha");
    add("root");
    std::unique_ptr<MsCertificate> root(store->findCertBySubjectKeyId(b64.getString(), true, log));
    ASSERT_TRUE(root);
    // The same XString is reused, and the comparison below holds only because the call replaces
    // the earlier issuer text.
    root->getIssuerDn(issuer);
    EXPECT_STREQ(issuer.getUtf8(), "CN=Root");
}

TEST_F(CertificateStoreSearchTest, StoreObjectOperations)
{
    // Two issuers, two leaves and seven further certificates make 11, so the valid indexes run
    // from 0 to 10 and 11 is the first to give null.
    EXPECT_EQ(store->getNumCerts(), 11);
    std::unique_ptr<MsCertificate> last(store->getCertAt(10));
    EXPECT_EQ(subjectOf(last.get()), "CN=Frank, O=New");
    EXPECT_EQ(store->getCertAt(11), nullptr);
    ExtPtrArray all;
    store->getAllCerts(all);
    EXPECT_EQ(all.getSize(), 11);
    all.removeAllObjects();

    // A file store: the duplicate cannot save, the original rewrites the file whole.
    const std::string path = folder.file("file-store.pem");
    // PEM blocks may simply follow one another in a file, so joining the two makes a store of two
    // certificates.
    ASSERT_EQ(pkitest::shell("cat '" + folder.file("alpha.pem") + "' '" + folder.file("beta.pem") + "' > '" + path + "'"), 0);
    pkitest::RecordingLog rec;
    std::unique_ptr<CertificateStore> fs(CertificateStore::openFileStore(path.c_str(), false, rec));
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->getNumCerts(), 2);
    std::unique_ptr<CertificateStore> dup(fs->duplicate());
    EXPECT_FALSE(dup->saveCertStore(rec));
    EXPECT_TRUE(rec.has("Cannot save certificate store, no file is open."));
    std::unique_ptr<MsCertificate> first(fs->getCertAt(0));
    // The size is taken before the removal because removeCertificate writes the file itself; no
    // separate save is called before the next check.
    const auto before = std::filesystem::file_size(path);
    ASSERT_TRUE(fs->removeCertificate(first.get(), rec));
    EXPECT_LT(std::filesystem::file_size(path), before);
    // The removed certificate's context still holds its encoding, so a new and independent object
    // can be built from it and added back.
    std::unique_ptr<MsCertificate> again(MsCertificate::msCert_createFromDer(
        first->getCertContext()->pbCertEncoded, first->getCertContext()->cbCertEncoded, rec));
    ASSERT_TRUE(fs->csAddCertificate(again.get(), rec));
    // Adding a certificate that is already there counts as success: the call returns true, logs
    // the reason and leaves the store at two.
    EXPECT_TRUE(fs->csAddCertificate(again.get(), rec));
    EXPECT_TRUE(rec.has("Certificate already exists in store, no need to add."));
    // Reading the file afresh shows what reached the disk: beta, left by the removal, and alpha,
    // written once in spite of the two additions.
    std::unique_ptr<CertificateStore> reread(CertificateStore::openFileStore(path.c_str(), true, rec));
    EXPECT_EQ(reread->getNumCerts(), 2);

    // A system store saves nothing itself; a read-only one refuses changes.
    std::unique_ptr<CertificateStore> my(CertificateStore::openUserMyStore(true, rec));
    ASSERT_TRUE(my);
    EXPECT_TRUE(my->saveCertStore(rec));
    StringBuffer hive;
    my->getHiveName(hive);
    EXPECT_STREQ(hive.getString(), "HKEY_CURRENT_USER");
    EXPECT_FALSE(my->csAddCertificate(again.get(), rec));
    // Neither the opening, the save nor the refused addition may leave a store directory behind.
    EXPECT_FALSE(std::filesystem::exists(folder.crypto("stores")));
}

// Uses one certificate whose serial, subject order and dates are picked for the edge cases, and
// needs no store.
TEST(MsCertificateData, SerialTextStateRewriteAndValidity)
{
    PKI_REQUIRE_PEER("openssl");
    PKI_REQUIRE_PEER("faketime");
    CryptoFolder folder;
    const std::string d = folder.file("");
    // The clock at 2030 puts the start of validity in the future for a run before that date, and
    // -days 1 fixes the distance between the two dates.
    run("cd '" + d + "' && faketime '2030-01-01 00:00:00' openssl req -x509 -newkey rsa:1024 -nodes -keyout k "
        "-subj '/ST=Texas/CN=A' -set_serial 0x000201 -days 1 -outform DER -out c.der");
    const Bytes der = pkitest::readFile(folder.file("c.der"));
    LogNull log;
    std::unique_ptr<MsCertificate> m(MsCertificate::msCert_createFromDer(der.data(), uint32_t(der.size()), log));
    ASSERT_TRUE(m);
    XString s;
    m->getSerialHex(s);
    // DER keeps an integer in its shortest form, so 0x000201 is stored as the bytes 02 01. The
    // text has two digits for each byte, which keeps the zero of 02.
    EXPECT_STREQ(s.getUtf8(), "0201");
    m->getSubjectDn(s);
    // The state comes first here, so no comma stands before it and it stays "S=". Carol's state,
    // in the middle of her DN, reads "ST=Texas".
    EXPECT_STREQ(s.getUtf8(), "S=Texas, CN=A") << "only \", S=\" is rewritten";
    EXPECT_TRUE(MsCertificate::isOutsideValidity(m->getCertContext())) << "not yet valid";
    int64_t nb = 0, na = 0;
    m->getNotBefore(nb);
    m->getNotAfter(na);
    // One day is 86400, so both times are counted in seconds.
    EXPECT_EQ(na - nb, 86400);
    StringBuffer alg;
    m->getPublicKeyAlgorithm(alg);
    EXPECT_STREQ(alg.getString(), "RSA");

    DataBuffer rev;
    // The length is passed because the data holds a zero byte, which would end it early as a C
    // string.
    rev.append("\x01\x02\x00", 3);
    // Reverses in place: 01 02 00 becomes 00 02 01. CryptoAPI keeps integers with the least
    // significant byte first, while hex text starts with the most significant.
    MsCertificate::reverseBuffer(rev);
    EXPECT_EQ(pkitest::hexOf(rev), "000201");
}

} // namespace
