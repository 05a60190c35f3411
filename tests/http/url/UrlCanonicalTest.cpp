// The comparison form of URLs, with the host looked up inside a sandbox whose
// hosts file and DNS stub are the only resolvers: no lookup leaves the machine.
#include <gtest/gtest.h>

#include <string>

#include "http/url/ZandrelUrl.h"
#include "tests/net/NetnsSandbox.h"

namespace {

struct CanonicalCase {
    const char *url;
    const char *expected;
};

// www.shop.test is an alias of shop.test, cdn.test an alias of edge.net.test
// (a name the alias does not end with); svc.test only the stub knows.
const char *const kHosts = "127.0.0.1 localhost\n"
                           "127.0.0.1 shop.test www.shop.test\n"
                           "127.0.0.1 edge.net.test cdn.test\n";

const CanonicalCase kCases[] = {
    {"http://www.shop.test/a/b?x=1#top", "http://shop.test/a/b?x=1"},
    {"HTTPS://User:Pw@WWW.Shop.test:8443/Default.aspx", "https://shop.test:8443/"},
    {"http://www.shop.test/index.html?page=2", "http://shop.test/?page=2"},
    {"http://www.shop.test/a/index.html", "http://shop.test/a/index.html"},
    {"http://shop.test:80", "http://shop.test/"},
    {"https://shop.test:443/", "https://shop.test/"},
    {"http://shop.test:443/", "http://shop.test:443/"},
    {"https://shop.test:80/", "https://shop.test:80/"},
    {"http://cdn.test/x", "http://cdn.test/x"},
    {"http://svc.test/y#f", "http://svc.test/y"},
    {"http://missing.test/z", "http://missing.test/z"},
    {"http://www.myspace.test/index.html", "http://www.myspace.test/index.html"},
    {"http://[::1]:8080/index.htm", "http://[::1]:8080/"},
    {"http://127.0.0.1/p", "http://127.0.0.1/p"},
};

TEST(UrlCanonical, ResolverNamesThePageItsOneForm)
{
    const NetnsResult r = runInNetns(kHosts, {"--answer", "svc.test=127.0.0.1"}, [] {
        std::string lines;
        for (const CanonicalCase &c : kCases) {
            StringBuffer out;
            lines += std::string(ZandrelUrl::canonicalizeUrl(c.url, out) ? "" : "failed ") + out.getString() + "\n";
        }
        return lines;
    });
    ASSERT_TRUE(r.ran) << "the resolver sandbox did not come up: " << r.error;
    std::string expected;
    for (const CanonicalCase &c : kCases)
        expected += std::string(c.expected) + "\n";
    EXPECT_EQ(r.output, expected);
    EXPECT_NE(r.queries.find("svc.test"), std::string::npos) << "the stub was never asked: " << r.queries;
    EXPECT_NE(r.queries.find("missing.test"), std::string::npos) << r.queries;
}

TEST(UrlCanonical, NullUrlFails)
{
    StringBuffer out("left over");
    EXPECT_FALSE(ZandrelUrl::canonicalizeUrl(nullptr, out));
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
