/*
 * Loads certificates into ZandrelX509 models and compares what their getters return with literals,
 * with a Python peer or with external tools. A Model is built from bytes first and then queried
 * through its arrow operator, with results written to arguments passed by reference. Tests on
 * generated certificates begin with X509_REQUIRE_FIXTURES, which ends them at once if the
 * generator failed. The test of the validity period needs another clock, so it starts this same
 * binary again as a child and takes the verdict from its exit code. The XML summary is written to
 * a temporary file for xmllint and Python to read.
 */
#include <gtest/gtest.h>

#include "core/containers/ExtPtrArray.h"
#include "os/time/ZandrelSysTime.h"
#include "xml/ClsXml.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

// Returns a std::string so that EXPECT_EQ compares contents, not pointers.
std::string text(XString &x) { return x.getUtf8(); }

// Subject and issuer fields, serial, thumbprint, dates, key identifiers and
// the SPKI pin of every system root, against Python's cryptography.
TEST(X509Model, SystemBundleAgreesWithCryptography)
{
    std::string out;
    ASSERT_EQ(pkitest::shell(std::string(ZD_PYTHON) + " " + sourceDir() + "/x509_peer.py /etc/ssl/certs/ca-certificates.crt 2>/dev/null", &out), 0)
        << "python3-cryptography missing";
    const std::vector<Bytes> certs = pkitest::pemCertificates();
    std::stringstream lines(out);
    std::string line;
    size_t i = 0;
    LogNull log;
    // Line i of the peer is compared with certificate i, so both lists must have the same order.
    // The loop stops at the end of the shorter one.
    for (; std::getline(lines, line) && i < certs.size(); ++i) {
        const std::vector<std::string> f = splitTabs(line);
        // An empty CN in the middle of a line stays as an empty field, but splitTabs drops an
        // empty last field; with the pin in last place the count remains nine.
        ASSERT_EQ(f.size(), 9u) << line;
        Model m(certs[i]);
        ASSERT_TRUE(m.loaded) << i;
        XString serial, thumb, cn, icn, pin;
        m->getSerialHex(serial);
        m->getSha1ThumbprintHex(thumb);
        m->getSubjectCN(cn, log);
        m->getIssuerCN(icn, log);
        m->getSpkiFingerprint(StringBuffer("sha256"), StringBuffer("base64"), pin, log);
        ZandrelSysTime from, to;
        ASSERT_TRUE(m->getValidFrom(from, log));
        ASSERT_TRUE(m->getValidTo(to, log));
        StringBuffer ski, aki;
        m->getSubjectKeyIdentifier(ski, log);
        m->getAuthorityKeyIdentifier(aki, log);
        SCOPED_TRACE(f[6]);
        EXPECT_EQ(text(serial), f[0]);
        EXPECT_EQ(text(thumb), f[1]);
        EXPECT_EQ(std::to_string(from.getUnixTime64()), f[2]);
        EXPECT_EQ(std::to_string(to.getUnixTime64()), f[3]);
        // The peer writes a dash for a key identifier that is absent, so an empty buffer is turned
        // into one before comparing.
        EXPECT_EQ(ski.getSize() ? ski.getString() : "-", f[4]);
        EXPECT_EQ(aki.getSize() ? aki.getString() : "-", f[5]);
        EXPECT_EQ(text(cn), f.size() > 6 ? f[6] : "");
        EXPECT_EQ(text(icn), f.size() > 7 ? f[7] : "");
        EXPECT_EQ(text(pin), f[8]);
    }
    // Shows that the peer had a line for each certificate; the lower bound keeps an empty or
    // nearly empty bundle from passing.
    EXPECT_EQ(i, certs.size());
    EXPECT_GT(i, 50u);
}

TEST(X509Model, NamesInEveryStringType)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Model leaf(fixture("leaf.der"));
    ASSERT_TRUE(leaf.loaded);
    XString dn, values, o, cn, email;
    // The second flag decides whether the attribute tags are written: true gives "C=DE, ...",
    // false just "DE, ...". The form without tags is the one activateRoots stores as the subject
    // of a trusted root.
    leaf->getDN(true, true, dn, log);
    // The escapes are the UTF-8 bytes of U+1F600 and U+00E9. The ampersand and angle brackets must
    // come back as plain characters, not as XML entities.
    EXPECT_EQ(text(dn), "C=DE, O=A&B <x>, CN=leaf \xF0\x9F\x98\x80 \xC3\xA9, E=leaf@example.com");
    leaf->getDN(true, false, values, log);
    EXPECT_EQ(text(values), "DE, A&B <x>, leaf \xF0\x9F\x98\x80 \xC3\xA9, leaf@example.com");
    leaf->getSubjectO(o, log);
    EXPECT_EQ(text(o), "A&B <x>");
    leaf->getEmailAddress(email, log);
    EXPECT_EQ(text(email), "leaf@example.com");

    Model bmp(fixture("bmp.der"));
    bmp->getSubjectCN(cn, log);
    // The literal is split because a hex escape takes in every hex digit after it, and the "be" of
    // "ber" would be read as part of \xBC.
    EXPECT_EQ(text(cn), "BMP \xC3\xBC" "ber");
    XString bmpDn;
    bmp->getDN(true, true, bmpDn, log);
    EXPECT_EQ(text(bmpDn), "CN=BMP \xC3\xBC" "ber, O=Plain");

    Model multi(fixture("multi.der"));
    XString multiDn;
    multi->getDN(true, true, multiDn, log);
    // DER sorts the SET: its first member is the shorter encoding.
    EXPECT_EQ(text(multiDn), "OU=Unit, OID.2.5.4.42=Ann");
    Model root(fixture("root.der"));
    XString rootDn;
    root->getDN(true, true, rootDn, log);
    // The value is quoted because it contains a comma, which would otherwise look like the end of
    // the attribute.
    EXPECT_EQ(text(rootDn), "C=US, O=\"Test Roots, Inc.\", CN=Test Root CA");
    EXPECT_TRUE(root->isSelfIssued(log));
    EXPECT_FALSE(leaf->isSelfIssued(log));
}

TEST(X509Model, SerialsVersionAndKeyIdentifiers)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Model leaf(fixture("leaf.der")), neg(fixture("negative.der")), aki(fixture("akifull.der")),
        akiSerial(fixture("akiserial.der")), multi(fixture("multi.der")), root(fixture("root.der"));
    XString s, n, v;
    leaf->getSerialHex(s);
    // The leading 00 belongs to the DER integer: 8F has its top bit set and would be negative
    // without it. FB below is such a negative number, the single byte for -5.
    EXPECT_EQ(text(s), "008F00AA");
    neg->getSerialHex(n);
    EXPECT_EQ(text(n), "FB");
    leaf->getVersion(v);
    EXPECT_EQ(text(v), "3");
    StringBuffer rootSki, full, none, noSki;
    root->getSubjectKeyIdentifier(rootSki, log);
    // An AKI with issuer and serial gives only its key id; without one, none.
    EXPECT_TRUE(aki->getAuthorityKeyIdentifier(full, log));
    EXPECT_STREQ(full.getString(), rootSki.getString());
    EXPECT_FALSE(akiSerial->getAuthorityKeyIdentifier(none, log));
    EXPECT_FALSE(multi->getSubjectKeyIdentifier(noSki, log));
    // The negative serial keeps its DER: the thumbprint is that of the file.
    DataBuffer der;
    neg->getDer(der);
    EXPECT_EQ(pkitest::hexOf(der), pkitest::toHex(fixture("negative.der").data(), fixture("negative.der").size()));
}

TEST(X509Model, SubjectAltNames)
{
    X509_REQUIRE_FIXTURES();
    LogNull log;
    Model leaf(fixture("leaf.der")), dns(fixture("dnsonly.der")), root(fixture("root.der"));
    XString a, b, c;
    EXPECT_TRUE(leaf->getRfc822Name(a, log));
    EXPECT_EQ(text(a), "mail@example.com");
    EXPECT_TRUE(dns->getRfc822Name(b, log));
    // The getter is not limited to mail addresses: here it returns both names, joined by a comma
    // without a space.
    EXPECT_EQ(text(b), "one.example,two.example");
    EXPECT_FALSE(root->getRfc822Name(c, log));
}

TEST(X509Model, P7bLoadsTheFirstCertificateByteForByte)
{
    X509_REQUIRE_FIXTURES();
    RecordingLog log;
    // The container goes through the same loadX509Der as a bare certificate, so the load itself
    // must tell them apart. getDer must then return the certificate alone, without its wrapping.
    Model p7(fixture("chain.p7b"), &log);
    ASSERT_TRUE(p7.loaded) << log.m_text;
    DataBuffer der;
    p7->getDer(der);
    const Bytes leaf = fixture("leaf.der");
    EXPECT_EQ(pkitest::hexOf(der), pkitest::toHex(leaf.data(), leaf.size()));
}

TEST(X509Model, GarbageFailsToLoad)
{
    RecordingLog log;
    Model bad(Bytes{0x01, 0x02, 0x03}, &log);
    EXPECT_FALSE(bad.loaded);
    EXPECT_TRUE(log.has("Failed to convert DER to XML.")) << log.m_text;
    // The bytes are kept although the load failed, so a nonzero size does not show that the model
    // holds a certificate.
    EXPECT_EQ(bad->getDerSize(), 3u);
}

// name becomes the suffix of the test name, so it must be unique and hold just letters, digits and
// underscores.
struct TimeCase {
    const char *name, *text;
    bool generalized;
    int year, month, day, hour, minute, second;
};

class AsnTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AsnTimes, Parse)
{
    const TimeCase &c = GetParam();
    ZandrelSysTime t;
    ZandrelX509::parseAsnTime(c.text, c.generalized, t);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
}

// A two-digit year turns at 50: "49" gives 2049 and "50" gives 1950. "2403051230Z" has no seconds
// and must read as 12:30:00. The generalized form carries all four digits of the year.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, AsnTimes,
    ::testing::Values(TimeCase{"Utc2049", "491231235959Z", false, 2049, 12, 31, 23, 59, 59},
                      TimeCase{"Utc1950", "500101000000Z", false, 1950, 1, 1, 0, 0, 0},
                      TimeCase{"UtcNoSeconds", "2403051230Z", false, 2024, 3, 5, 12, 30, 0},
                      TimeCase{"Generalized2050", "20500101000000Z", true, 2050, 1, 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<TimeCase> &i) { return std::string(i.param.name); });

// Either field may be a UTCTime or a GeneralizedTime, whatever the other is.
TEST(X509Model, ValidityInAllFourTimeForms)
{
    X509_REQUIRE_FIXTURES();
    X509_REQUIRE_PKITS("ValidGeneralizedTimenotBeforeDateTest4EE");
    // form names the encoding of notBefore, then of notAfter; the arrays run from year to second.
    // RFC 5280 wants UTCTime through 2049 and GeneralizedTime after it, so 2024 to 2053 is mixed
    // by the rule, while a generalized 2002 departs from it and comes from PKITS.
    const struct {
        const char *form;
        Bytes der;
        int from[6], to[6];
    } cases[] = {
        {"utc/utc", fixture("root.der"), {2024, 1, 1, 0, 0, 0}, {2033, 12, 29, 0, 0, 0}},
        {"utc/generalized", fixture("late.der"), {2024, 1, 1, 0, 0, 0}, {2053, 12, 24, 0, 0, 0}},
        {"generalized/utc", pkitest::readFile(pkitsPath("ValidGeneralizedTimenotBeforeDateTest4EE")),
         {2002, 1, 1, 12, 1, 0}, {2030, 12, 31, 8, 30, 0}},
        {"generalized/generalized", fixture("later.der"), {2051, 3, 4, 5, 6, 7}, {2052, 3, 3, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        Model m(c.der);
        ASSERT_TRUE(m.loaded);
        LogNull log;
        ZandrelSysTime from, to;
        ASSERT_TRUE(m->getValidFrom(from, log));
        ASSERT_TRUE(m->getValidTo(to, log));
        const ZandrelSysTime *got[2] = {&from, &to};
        const int *want[2] = {c.from, c.to};
        for (int i = 0; i < 2; ++i) {
            // Gathering the six fields lets one expectation print both complete dates when any of
            // them differs.
            const int fields[6] = {got[i]->year, got[i]->month, got[i]->day, got[i]->hour, got[i]->minute, got[i]->second};
            EXPECT_EQ(std::vector<int>(fields, fields + 6), std::vector<int>(want[i], want[i] + 6)) << (i ? "notAfter" : "notBefore");
        }
    }
}

// The clock is moved with faketime: a child process of this binary reads it.
TEST(X509Model, ValidityBoundariesUnderFaketime)
{
    X509_REQUIRE_FIXTURES();
    PKI_REQUIRE_PEER("faketime");
    std::string self;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminating zero, so the path is cut at the length it returned.
    self.assign(buf, size_t(n));
    // root.der: notBefore 2024-01-01 00:00:00, notAfter 3650 days later.
    const struct {
        const char *when;
        // The exit code expected of the child. Both ends belong to the period: the exact seconds
        // of notBefore and notAfter give 0, a second before or after gives 1.
        int outside;
    } cases[] = {{"2023-12-31 23:59:59", 1}, {"2024-01-01 00:00:00", 0}, {"2033-12-29 00:00:00", 0},
                 {"2033-12-29 00:00:01", 1}};
    for (const auto &c : cases) {
        // TZ=UTC makes the faked time mean UTC, as in the certificate. The sanitizer option is
        // needed because faketime preloads a library ahead of the sanitizer's own. The child's
        // output is thrown away, so the code printed by echo is all that stoi has to read.
        const std::string cmd = std::string("ASAN_OPTIONS=verify_asan_link_order=0 TZ=UTC faketime -f '@") + c.when + "' " + self +
                                " --gtest_filter=X509ModelChild.DISABLED_OutsideValidity --gtest_also_run_disabled_tests"
                                " >/dev/null 2>&1; echo $?";
        // The child inherits the path through its environment, so this must be set before the
        // shell starts.
        setenv("ZD_X509_CHILD_CERT", (fixtureDir() + "/root.der").c_str(), 1);
        std::string out;
        pkitest::shell(cmd, &out);
        EXPECT_EQ(std::stoi(out), c.outside) << c.when;
    }
}

// Run by the test above: exits 1 when the certificate is outside its validity period.
TEST(X509ModelChild, DISABLED_OutsideValidity)
{
    const char *path = getenv("ZD_X509_CHILD_CERT");
    ASSERT_NE(path, nullptr);
    Model m(pkitest::readFile(path));
    LogNull log;
    // Exiting here reports the verdict directly; a test that ends normally leaves gtest's exit
    // code at 0, which the parent reads as inside the period.
    if (m->isOutsideValidityPeriod(log))
        std::exit(1);
}

} // namespace

namespace {

// The summary is well-formed for xmllint, and its compressed DER inflates to the certificate.
TEST(X509Summary, PassesXmllintAndInflatesToTheDer)
{
    X509_REQUIRE_FIXTURES();
    PKI_REQUIRE_PEER("xmllint");
    for (const char *file : {"leaf.der", "multi.der", "dnsonly.der"}) {
        Model m(fixture(file));
        ClsXml *doc = ClsXml::create();
        LogNull log;
        EXPECT_TRUE(m->x509ToXmlInfo(*doc, log)) << file;
        XString xml;
        doc->GetXml(xml);
        ClsBase::releaseIfValid(doc);
        const std::string path = pkitest::tempPath(".xml");
        std::ofstream(path) << xml.getUtf8();
        EXPECT_EQ(pkitest::shell("xmllint --noout " + path + " 2>&1"), 0) << xml.getUtf8();
        // The window size -15 makes zlib expect a raw deflate stream without header or checksum. A
        // missing element or a failed inflate raises an exception, which also ends Python with a
        // nonzero code.
        const std::string check =
            "python3 -c \"import base64,sys,zlib,xml.etree.ElementTree as E; "
            "b=base64.b64decode(E.parse('" + path + "').getroot().find('.//compressedDer').text); "
            "sys.exit(0 if zlib.decompress(b, -15) == open('" + fixtureDir() + "/" + file + "','rb').read() else 1)\"";
        EXPECT_EQ(pkitest::shell(check), 0) << file;
        // multi.der has no subject key identifier, so the element must be absent there and present
        // in the other two; comparing the two booleans checks both directions.
        const bool noSki = std::string(file) == "multi.der";
        EXPECT_EQ(std::string(xml.getUtf8()).find("<subjectKeyIdentifier>") == std::string::npos, noSki);
        if (std::string(file) == "dnsonly.der") {
            EXPECT_NE(std::string(xml.getUtf8()).find("<rfc822Name>one.example,two.example</rfc822Name>"),
                      std::string::npos);
        }
        // Reached after a mismatch too, since the checks above are EXPECT and do not leave the
        // loop.
        std::remove(path.c_str());
    }
}

} // namespace
