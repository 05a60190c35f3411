// Domain attributes judged by the system's Public Suffix List, the private
// section and the wildcard and exception rules included, compared with the
// cookies curl (built with libpsl) keeps from the same answers; Domain
// attributes over the DNS limits, refused before their Punycode is computed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/containers/ExtPtrArray.h"
#include "core/log/ZdLogger.h"
#include "http/cookies/ZdCookie.h"
#include "http/mime/MimeHeader.h"
#include "http/url/PublicSuffixList.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/CodePointRun.h"
#include "tests/support/TempDir.h"

namespace {

struct Row {
    const char *host, *domain;
    const char *kept;  // the cookie's domain as kept, null when refused
};

const Row kRows[] = {
    // Set by a public suffix itself: kept for that host alone.
    {"github.io", "github.io", "github.io"},
    {"user.github.io", "github.io", nullptr},
    {"app.appspot.com", "appspot.com", nullptr},
    {"app.herokuapp.com", "herokuapp.com", nullptr},
    {"bucket.s3.amazonaws.com", "s3.amazonaws.com", nullptr},
    {"me.blogspot.co.uk", "blogspot.co.uk", nullptr},
    {"shop.uk.com", "uk.com", nullptr},
    // *.ck, with the exception !www.ck
    {"a.foo.ck", "foo.ck", nullptr},
    {"a.www.ck", "www.ck", ".www.ck"},
    {"www.ck", "www.ck", ".www.ck"},
    // *.kobe.jp, with the exception !city.kobe.jp
    {"a.b.kobe.jp", "b.kobe.jp", nullptr},
    {"a.city.kobe.jp", "city.kobe.jp", ".city.kobe.jp"},
    {"www.example.com", "example.com", ".example.com"},
};

std::string setCookieField(const Row &r) { return std::string("Set-Cookie: a=1; Domain=") + r.domain + "; Path=/\r\n"; }

// The domain our cookie code keeps for the answer, "" when it refuses the cookie.
std::string keptByUs(const Row &r, _zdLogger &log)
{
    MimeHeader h;
    h.m_control.m_httpMode = 1;
    h.loadMimeHeaderText(setCookieField(r).c_str(), nullptr, 0, StringBuffer(), log);
    ExtPtrArray list;
    list.setOwnsItems(true);
    _zdCookie::getCookies(h, r.host, list, log);
    return list.getSize() ? static_cast<_zdCookie *>(list.elementAt(0))->domain.getString() : "";
}

// The domain column of the cookie curl writes into its jar, "" when it keeps none.
std::string keptByCurl(const Row &r, const std::string &path, int port, const std::string &jar)
{
    const std::string authority = std::string(r.host) + ":" + std::to_string(port);
    const zdtest::CommandResult run = zdtest::runCommand(
        "curl -s -m 10 -o /dev/null -c " + zdtest::shellQuote(jar) + " --resolve " +
            zdtest::shellQuote(authority + ":127.0.0.1") + " " +
            zdtest::shellQuote("http://" + authority + path),
        {}, zdtest::Stderr::Merge);
    EXPECT_TRUE(run.ok()) << run.out;
    std::ifstream in(jar);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            return line.substr(0, line.find('\t'));
    return "";
}

} // namespace

TEST(CookiePublicSuffix, DomainAttributesAgreeWithCurl)
{
    _zdLogger first;
    ASSERT_EQ(PublicSuffixList::shared(first).path(), PublicSuffixList::kSystemPath)
        << "Debian's publicsuffix package is needed (tools/setup-debian.sh)";
    ASSERT_TRUE(authtest::haveProgram("curl")) << "curl is needed (tools/setup-debian.sh)";
    std::vector<enginetest::Route> routes;
    for (size_t i = 0; i < std::size(kRows); ++i)
        routes.push_back({"/" + std::to_string(i), {enginetest::sized("200 OK", "", setCookieField(kRows[i]))}});
    enginetest::ScriptedPeer peer;
    ASSERT_TRUE(peer.start(routes));
    zdtest::TempDir dir;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row &r = kRows[i];
        SCOPED_TRACE(std::string("Domain=") + r.domain + " from " + r.host);
        _zdLogger log;
        const std::string ours = keptByUs(r, log);
        EXPECT_EQ(ours, r.kept ? r.kept : "") << authtest::logText(log);
        // curl keeps a suffix's own cookie for its subdomains too; kept or not is what compares.
        const std::string path = "/" + std::to_string(i);
        const std::string curls = keptByCurl(r, path, peer.port(), dir.file("jar" + std::to_string(i)));
        EXPECT_EQ(!curls.empty(), r.kept != nullptr) << "curl kept [" << curls << "]";
        if (!r.kept) {
            const std::string text = authtest::logText(log);
            EXPECT_NE(text.find("its Domain attribute is a public suffix"), std::string::npos) << text;
            EXPECT_NE(text.find(PublicSuffixList::kSystemPath), std::string::npos) << text;
        }
    }
}

// A Domain attribute with a label over 63 octets or a name over 253 (its root
// dot not counted) is refused with its reason, before any label is encoded:
// the Punycode of one label of 60,000 characters above U+FFFF costs seconds.
TEST(CookiePublicSuffix, OverlongDomainsAreRefusedBeforeEncoding)
{
    const char *const kLabelReason = "Cookie refused: a label of its Domain attribute is longer than 63 octets.";
    const char *const kNameReason = "Cookie refused: its Domain attribute is longer than 253 octets.";
    const std::string hostile = zdtest::codePointRun(0x10000, 60000) + ".com";
    const std::string label63(63, 'a'), label64(64, 'a');
    const std::string name253 = std::string(63, 'b') + "." + label63 + "." + label63 + "." + std::string(61, 'c');
    struct Case {
        std::string host, domain;
        const char *reason;  // null when kept
    } cases[] = {
        {"www.example.com", hostile, kLabelReason},
        {"www.example.com", ".www." + hostile, kLabelReason},
        {label64 + ".com", label64 + ".com", kLabelReason},
        {"www." + label63 + ".com", label63 + ".com", nullptr},
        {"a." + name253, name253, nullptr},
        {"a." + name253 + ".", name253 + ".", nullptr},
        {"a.x" + name253, "x" + name253, kLabelReason},
        {"a.x." + name253, "x." + name253, kNameReason},
        {"a." + zdtest::codePointRun(0x4E00, 59) + ".com", zdtest::codePointRun(0x4E00, 59) + ".com", kLabelReason},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("Domain=" + c.domain.substr(0, 60) + " from " + c.host.substr(0, 60));
        _zdLogger log;
        const std::string kept = keptByUs({c.host.c_str(), c.domain.c_str(), nullptr}, log);
        const std::string text = authtest::logText(log);
        if (!c.reason) {
            EXPECT_EQ(kept, "." + c.domain) << text;
            continue;
        }
        EXPECT_EQ(kept, "");
        EXPECT_NE(text.find(c.reason), std::string::npos) << text.substr(0, 2000);
        EXPECT_NE(text.find("cookieDomainOctets"), std::string::npos) << text.substr(0, 2000);
    }
}
