/*
 * Checks that one certificate given in many encodings yields the same DER, that its names, usages
 * and PEM output are as expected, and that holders parse late and share a certificate by reference
 * count. Input travels as byte strings through the binary factory, and results come back as hex of
 * the DER, so a form is right only if it matches leaf.der to the byte. Each test first requires
 * the fixtures on disk. Certificates from the factories go into Cert, whereas holders are handed
 * to an owning list or deleted by hand.
 */
#include <gtest/gtest.h>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/containers/ExtPtrArray.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

// Takes a std::string because it carries its length: DER and UTF-16 input contain zero bytes, at
// which a plain C string would stop.
Certificate *fromBytes(const std::string &bytes, LogBase &log)
{
    return Certificate::createFromBinary(reinterpret_cast<const unsigned char *>(bytes.data()), uint32_t(bytes.size()),
                                         nullptr, log);
}

std::string str(const Bytes &b) { return std::string(b.begin(), b.end()); }

std::string derHex(Certificate *c)
{
    DataBuffer der;
    c->getDer(der);
    return pkitest::hexOf(der);
}

std::string base64Of(const Bytes &b)
{
    StringBuffer s;
    s.appendBase64(b.data(), uint32_t(b.size()));
    return s.getString();
}

// Every input form of one certificate gives the same DER.
TEST(CertificateCreate, EveryInputForm)
{
    X509_REQUIRE_FIXTURES();
    const Bytes der = fixture("leaf.der");
    const std::string pem = str(fixture("leaf.pem"));
    const std::string want = pkitest::toHex(der.data(), der.size());
    // Base64 broken into lines of 64 characters, each closed by CRLF; the last may be shorter, so
    // 100 characters would become lines of 64 and 36.
    std::string b64crlf;
    const std::string b64 = base64Of(der);
    for (size_t i = 0; i < b64.size(); i += 64)
        b64crlf += b64.substr(i, 64) + "\r\n";
    // Starts with the little-endian byte order mark FF FE. Each ASCII character then gets a zero
    // high byte, so 'M' becomes 4D 00.
    std::string utf16 = "\xFF\xFE";
    for (char c : b64crlf)
        utf16 += std::string(1, c) + std::string(1, '\0');
    // Keeps the BEGIN line and the whole body and drops only the closing line, so the reader has
    // to accept the end of the input as the end of the data.
    const std::string noEnd = pem.substr(0, pem.find("-----END"));
    // All rows are compared with the leaf, so twoPems also shows that the first certificate wins
    // over the root after it. The odd-count rows add a one-byte newline to two-byte text, leaving
    // half a character at the end; the rows without the mark cut off its two bytes with substr(2).
    const struct {
        const char *name;
        std::string input;
    } forms[] = {{"der", str(der)},
                 {"pem", pem},
                 {"pemAfterBagAttributes", "Bag Attributes\n    friendlyName: x\n" + pem},
                 {"pemWithoutEnd", noEnd},
                 {"twoPems", pem + str(fixture("root.pem"))},
                 {"base64", b64crlf},
                 {"utf16le", utf16},
                 {"utf16leOddByteCount", utf16 + "\n"},
                 {"utf16leWithoutMark", utf16.substr(2)},
                 {"utf16leWithoutMarkOddByteCount", utf16.substr(2) + "\n"},
                 {"p7b", str(fixture("chain.p7b"))}};
    for (const auto &f : forms) {
        // A log for each form, so that a failure prints the messages of that form alone.
        RecordingLog log;
        Cert c(fromBytes(f.input, log));
        ASSERT_NE(c.p, nullptr) << f.name << "\n" << log.m_text;
        EXPECT_EQ(derHex(c.p), want) << f.name;
    }
    LogNull quiet;
    const std::string bagged = "Bag Attributes\n" + pem;
    // The same kind of leading text passes in the pemAfterBagAttributes row, so skipping it
    // belongs to createFromBinary and not to this narrower reader.
    EXPECT_EQ(Certificate::createFromPemOrBase64(bagged.data(), uint32_t(bagged.size()), nullptr, quiet), nullptr);
    EXPECT_EQ(fromBytes("", quiet), nullptr);
    // A stray newline after the UTF-16 text is tolerated above, but any other character there,
    // such as this one, must not be silently dropped.
    EXPECT_EQ(fromBytes(utf16 + "!", quiet), nullptr);
    // Well-formed DER, a SEQUENCE holding the INTEGER 1, but no certificate. The literal has no
    // zero byte, so all five bytes reach the parser.
    EXPECT_EQ(fromBytes("\x30\x03\x02\x01\x01", quiet), nullptr);
}

TEST(CertificateObject, NamesUsagesAndForms)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Cert leaf(Certificate::createFromFile((fixtureDir() + "/leaf.pem").c_str(), nullptr, log));
    ASSERT_NE(leaf.p, nullptr);
    XString s, st, c;
    EXPECT_TRUE(leaf->getSubjectPart("C", c, log));
    EXPECT_STREQ(c.getUtf8(), "DE");
    RecordingLog bad;
    EXPECT_FALSE(leaf->getSubjectPart("st", s, bad));
    EXPECT_TRUE(bad.has("Unrecognized certificate subect part"));
    EXPECT_EQ(leaf->getCertVersion(log), 3);
    EXPECT_TRUE(leaf->forServerAuthentication(log));
    EXPECT_FALSE(leaf->forClientAuthentication(log));
    // Server authentication only, with an address in the subject: not for e-mail.
    EXPECT_FALSE(leaf->forSecureEmail(log));
    EXPECT_EQ(leaf->getIntendedKeyUsage(log), 0xA0);
    DataBuffer aki;
    XString akiText;
    EXPECT_TRUE(leaf->getAuthorityKeyId(aki, &akiText, log));
    EXPECT_EQ(aki.getSize(), 20u);
    // The buffer starts non-empty to show that getPem appends, and that it first ends an
    // unfinished line with CRLF so that the BEGIN marker stands at the start of its own.
    StringBuffer pem("x");
    ASSERT_TRUE(leaf->getPem(pem, log));
    EXPECT_TRUE(pem.beginsWith("x\r\n-----BEGIN CERTIFICATE-----\r\n"));
    EXPECT_TRUE(pem.endsWith("-----END CERTIFICATE-----\r\n"));
    const std::string file = pkitest::tempPath(".pem");
    // Adding 1 skips the leading x. The stream is a temporary, closed at the end of this
    // statement, so the file is complete before openssl reads it.
    std::ofstream(file) << pem.getString() + 1;
    std::string peer;
    EXPECT_EQ(pkitest::shell("openssl x509 -in " + file + " -noout -serial", &peer), 0);
    EXPECT_EQ(peer, "serial=8F00AA\n");
    std::remove(file.c_str());
    DataBuffer key;
    // An empty key buffer is refused, and the check after it shows that the refusal leaves no key
    // behind.
    EXPECT_FALSE(leaf->setPrivateKeyDer(key, log));
    EXPECT_FALSE(leaf->hasPrivateKey(false, log));

    Cert root(Certificate::createFromFile((fixtureDir() + "/root.der").c_str(), nullptr, log));
    EXPECT_FALSE(root->forSecureEmail(log));
    EXPECT_EQ(root->getIntendedKeyUsage(log), 0);
    EXPECT_TRUE(leaf->isSelfIssued(log) == false && root->isSelfIssued(log));
}

} // namespace

namespace {

TEST(CertificateHolders, ParseOnceCloneIndependentlyAndCopyLists)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    const std::string pem = str(fixture("root.pem"));
    CertificateHolder *h = CertificateHolder::createFromText(pem.data(), uint32_t(pem.size()), nullptr);
    // Cloned before the first getCertPtr, while h still has only its text. Each of the two then
    // parses for itself, which is why second differs from first.
    CertificateHolder *pendingClone = h->clone();
    Certificate *first = h->getCertPtr(log);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h->getCertPtr(log), first);
    // getCertPtr lends its pointer without adding a reference: after two calls the holder's own is
    // still the only one.
    EXPECT_EQ(first->refCount(), 1);
    Certificate *second = pendingClone->getCertPtr(log);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Setting the certificate the holder already has must neither leak a reference nor drop the
    // last one, so the count stays at 1.
    h->setCert(first);
    EXPECT_EQ(first->refCount(), 1);

    ExtPtrArray list, copy;
    list.setOwnsItems(true);
    copy.setOwnsItems(true);
    list.appendObject(h);
    list.appendObject(pendingClone);
    EXPECT_TRUE(CertificateHolder::copyList(list, copy));
    EXPECT_EQ(CertificateHolder::certAt(copy, 0, log), first);
    // Copying a holder that has been parsed shares its certificate: one reference from h and one
    // from its copy. Index 2 below is past the two entries and gives null.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(CertificateHolder::certAt(copy, 2, log), nullptr);

    const std::string blank = "\n" + pem;
    CertificateHolder *bad = CertificateHolder::createFromText(blank.data(), uint32_t(blank.size()), nullptr);
    // createFromText accepted the text, so the leading newline shows up only when the certificate
    // is asked for. The second call must fail the same way and not return something half made.
    EXPECT_EQ(bad->getCertPtr(log), nullptr);
    EXPECT_EQ(bad->getCertPtr(log), nullptr);
    delete bad;
}

} // namespace
