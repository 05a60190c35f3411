// The reference resolution examples of RFC 3986 section 5.4, through the URL
// model and through the redirect road that resolves a Location against the
// URL it answered.
#include <gtest/gtest.h>

#include <string>

#include "core/log/LogBase.h"
#include "http/engine/HttpResult.h"
#include "http/url/ZandrelUrl.h"

namespace {

// Feeds one table of references and expected targets, all taken against a single base URL, to two
// resolvers: ZandrelUrl::resolveRelativeUrl called directly, and HttpResult::newLocation, which
// serves redirects. Sharing the table holds both to the same answers, so a row added for one also
// tests the other unless its reference is empty. The last test borrows the row type for absolute
// URLs, which normalizePath rewrites in place without a base.
const char *const kBase = "http://a/b/c/d;p?q";

struct Example {
    const char *reference, *target;
};

// Section 5.4.1 (normal) then 5.4.2 (abnormal; "http:g" read strictly).
const Example kExamples[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(UrlRfcExamples, ResolveRelativeUrl)
{
    LogNull log;
    for (const Example &e : kExamples) {
        // A new buffer for each row keeps the comparison independent of whether the call replaces
        // its output or appends to it.
        StringBuffer out;
        ZandrelUrl::resolveRelativeUrl(kBase, e.reference, out, log);
        EXPECT_STREQ(out.getString(), e.target) << "reference \"" << e.reference << "\"";
    }
}

// The empty Location is refused before resolution, so the table starts past it.
TEST(UrlRfcExamples, RedirectLocation)
{
    LogNull log;
    for (const Example &e : kExamples) {
        if (!*e.reference)
            continue;
        StringBuffer out;
        HttpResult::newLocation(kBase, e.reference, out, log);
        EXPECT_STREQ(out.getString(), e.target) << "Location \"" << e.reference << "\"";
    }
}

TEST(UrlRfcExamples, DotSegmentsOfAbsoluteUrls)
{
    // Dot segments are removed from the path alone: in the first row /a/./b/../c becomes /a/c,
    // while the /../ in the query and the /./ in the fragment stay. Climbing stops at the root, so
    // four steps up from /a/b/ still give /c, and a URL without a path gains no slash.
    const Example cases[] = {
        {"http://h/a/./b/../c?x=/../y#/./z", "http://h/a/c?x=/../y#/./z"},
        {"https://h:8443/..", "https://h:8443/"},
        {"http://h", "http://h"},
        {"http://h/a/b/../../../../c", "http://h/c"},
        {"http://[::1]:81/a/../b", "http://[::1]:81/b"},
    };
    for (const Example &c : cases) {
        StringBuffer url(c.reference);
        ZandrelUrl::normalizePath(url);
        EXPECT_STREQ(url.getString(), c.target) << c.reference;
    }
}

} // namespace
