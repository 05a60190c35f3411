// Properties of the HTTP client object: new-client defaults, header-valued
// properties, request-header methods, authentication words and AWS settings.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "core/log/LogBase.h"
#include "http/client/ClsHttp.h"
#include "http/engine/ZdHttpRequest.h"
#include "tests/http/client/ClientTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// One client per test or table row, because these tests check state that setters leave behind. The
// destructor returns the reference from createNew.
struct Client {
    ClsHttp *http = ClsHttp::createNew();
    ~Client() { http->release(); }
    std::string lastLogText()
    {
        XString t;
        http->get_LastLogText(t);
        return t.getUtf8();
    }
};

TEST(ClientProperties, NewClientDefaults)
{
    Client c;
    EXPECT_FALSE(c.http->get_UpdateCache());
    EXPECT_FALSE(c.http->get_FetchFromCache());
    EXPECT_TRUE(c.http->get_SendCookies());
    EXPECT_TRUE(c.http->get_SaveCookies());
    EXPECT_EQ(c.http->get_SendBufferSize(), 65535);
    EXPECT_EQ(c.http->get_MaxConnections(), 10);
    EXPECT_FALSE(c.http->get_AwsUseHttps());
    EXPECT_FALSE(c.http->get_UseIeProxy());
    EXPECT_STREQ(c.http->settings().RedirectVerb.getString(), "GET");
    // Zero and negative sizes select the default of 65535. Positive sizes are clamped to 300
    // through 3000000, so 299 rises to 300 and 3000001 falls to 3000000.
    struct Case {
        int32_t in, out;
    } sizes[] = {{0, 65535}, {-5, 65535}, {299, 300}, {300, 300}, {3000001, 3000000}};
    for (const auto &s : sizes) {
        c.http->put_SendBufferSize(s.in);
        EXPECT_EQ(c.http->get_SendBufferSize(), s.out) << s.in;
    }
    XString stamp;
    EXPECT_TRUE(c.http->GenTimeStamp(stamp));
    // The zone is written as a numeric offset, not as the word GMT.
    EXPECT_TRUE(std::string(stamp.getUtf8()).ends_with(" +0000"));
}

TEST(ClientProperties, HeadersAndRequestHeaderMethods)
{
    Client c;
    // The property and the header methods share one set of fields, and the lookup ignores letter
    // case: a value stored by put_AcceptCharset is found, and removed, under this lower-case name.
    XString v("utf-8"), out, name("accept-charset");
    c.http->put_AcceptCharset(v);
    c.http->get_AcceptCharset(out);
    EXPECT_STREQ(out.getUtf8(), "utf-8");
    EXPECT_TRUE(c.http->HasRequestHeader(name));
    c.http->RemoveRequestHeader(name);
    // The variable out still holds "utf-8" from the getter above, so the empty text afterwards
    // shows that a failed lookup clears the output.
    EXPECT_FALSE(c.http->GetRequestHeader(name, out));
    EXPECT_STREQ(out.getUtf8(), "");
    XString host("Host"), value("example.test");
    // A Host field of the caller's own and the automatic one exclude each other. Setting the field
    // turns AddHostHeader off, and turning that back on removes the field.
    c.http->SetRequestHeader(host, value);
    EXPECT_FALSE(c.http->get_AddHostHeader());
    c.http->put_AddHostHeader(true);
    EXPECT_FALSE(c.http->HasRequestHeader(host));
}

TEST(ClientProperties, AuthWordsAndAws)
{
    Client c;
    // The authentication flags are views of the single AuthMethod word, so the later setting wins
    // and Basic replaces Digest.
    c.http->put_DigestAuth(true);
    c.http->put_BasicAuth(true);
    EXPECT_TRUE(c.http->get_BasicAuth());
    EXPECT_FALSE(c.http->get_DigestAuth());
    // Switching off a method that is not the current one must change nothing; otherwise this line
    // would clear Basic. Switching off the current one empties the word.
    c.http->put_DigestAuth(false);
    EXPECT_TRUE(c.http->get_BasicAuth());
    c.http->put_BasicAuth(false);
    EXPECT_STREQ(c.http->settings().AuthMethod.getString(), "");

    struct Case {
        // Two signature versions exist: 4 and above give 4, lower numbers give 2, so 9 becomes 4
        // and 3 becomes 2.
        int32_t in, out;
    } versions[] = {{4, 4}, {9, 4}, {3, 2}, {0, 2}};
    for (const auto &v : versions) {
        c.http->put_AwsSignatureVersion(v.in);
        EXPECT_EQ(c.http->get_AwsSignatureVersion(), v.out);
    }
    // Leading question marks are stripped, and more than one of them.
    XString sub("??acl"), out;
    c.http->put_AwsSubResources(sub);
    c.http->get_AwsSubResources(out);
    EXPECT_STREQ(out.getUtf8(), "acl");
}

} // namespace

namespace {

TEST(ClientProperties, FinalizedHostAndEncoding)
{
    // The default ports 80 and 443 stay out of the Host value, while 8443 is appended to it.
    struct Case {
        int32_t port;
        bool gzip;
        const char *host, *encoding;
    } cases[] = {{80, true, "h", "gzip"}, {443, false, "h", ""}, {8443, true, "h:8443", "gzip"}};
    for (const auto &c : cases) {
        Client client;
        client.http->put_AllowGzip(c.gzip);
        _zdHttpRequest request;
        request.setHeaderField("Accept", "application/jsonrequest", true);
        LogNull log;
        client.http->finalizeRequestHeader(request, "h", c.port, log);
        StringBuffer v;
        request.getHeaderField("Host", v);
        EXPECT_STREQ(v.getString(), c.host) << c.port;
        // With gzip off the field is present but empty. Presence is tested separately because an
        // empty string read back could also mean a missing field.
        EXPECT_TRUE(request.hasHeaderField("Accept-Encoding"));
        // The buffer is reused, so it is emptied before each read; otherwise an earlier value
        // could pass for the next field's.
        v.clear();
        request.getHeaderField("Accept-Encoding", v);
        EXPECT_STREQ(v.getString(), c.encoding) << c.port;
        v.clear();
        // The default Accept replaces the request's own.
        request.getHeaderField("Accept", v);
        EXPECT_STREQ(v.getString(), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    }
}

} // namespace

namespace {

TEST(ClientProperties, CacheAndTextOptions)
{
    Client c;
    EXPECT_FALSE(c.http->get_IgnoreNoCacheDirectives());
    EXPECT_FALSE(c.http->get_SpareCacheFlag());
    // Pairs a property's getter and setter with the CacheControl field behind it. Writing through
    // the setter and reading the field directly exposes a setter wired to the wrong member.
    struct IntCase {
        const char *name;
        int32_t (ClsHttp::*get)();
        void (ClsHttp::*put)(int32_t);
        int32_t initial;
        int32_t CacheControl::*field;
    } ints[] = {
        {"DefaultFreshMinutes", &ClsHttp::get_DefaultFreshMinutes, &ClsHttp::put_DefaultFreshMinutes, 10080,
         &CacheControl::DefaultFreshPeriod},
        {"FreshnessRule", &ClsHttp::get_FreshnessRule, &ClsHttp::put_FreshnessRule, 1,
         &CacheControl::FreshnessAlgorithm},
        {"LastModifiedPercent", &ClsHttp::get_LastModifiedPercent, &ClsHttp::put_LastModifiedPercent, 25,
         &CacheControl::LMFactor},
        {"MaxFreshMinutes", &ClsHttp::get_MaxFreshMinutes, &ClsHttp::put_MaxFreshMinutes, 525600,
         &CacheControl::cacheValueA},
        {"MinFreshMinutes", &ClsHttp::get_MinFreshMinutes, &ClsHttp::put_MinFreshMinutes, 30,
         &CacheControl::cacheValueB},
    };
    for (const auto &k : ints) {
        // The default is read before this row writes 77. A setter of an earlier row that hit this
        // row's field would show up here as 77 instead of the default.
        EXPECT_EQ((c.http->*k.get)(), k.initial) << k.name;
        (c.http->*k.put)(77);
        EXPECT_EQ(c.http->settings().cacheControl.*k.field, 77) << k.name;
    }
    c.http->put_IgnoreNoCacheDirectives(true);
    EXPECT_EQ(c.http->settings().cacheControl.IgnoreNoCache, 1);

    // The type is cut at the semicolon and trimmed, so " text/html ; charset=utf-8" is stored as
    // "text/html".
    struct TextCase {
        const char *in, *out;
    } types[] = {{" text/html ; charset=utf-8", "text/html"}, {"application/json", "application/json"}, {"", ""}};
    for (const auto &t : types) {
        XString in(t.in), out;
        c.http->put_RequiredContentType(in);
        c.http->get_RequiredContentType(out);
        EXPECT_STREQ(out.getUtf8(), t.out) << t.in;
    }
    XString verb("POST"), dir("memory"), out;
    c.http->put_RedirectVerb(verb);
    c.http->get_RedirectVerb(out);
    EXPECT_STREQ(out.getUtf8(), "POST");
    c.http->put_CookieDir(dir);
    c.http->get_CookieDir(out);
    EXPECT_STREQ(out.getUtf8(), "memory");
}

TEST(ClientProperties, LastModifiedUrlPathAndMetaRefresh)
{
    Client c;
    // An HTTP date comes back as year, month and day, with the day padded: 6 Jan 2030 gives
    // 2030-01-06. A lower-case month is accepted. An ISO date or an unknown month gives an empty
    // text and not a guess.
    struct DateCase {
        const char *field, *want;
    } dates[] = {
        {"Tue, 15 Nov 1994 08:12:31 GMT", "1994-11-15"},
        {"Tue, 15 nov 1994 08:12:31 GMT", "1994-11-15"},
        {"Sun, 6 Jan 2030 00:00:00 GMT", "2030-01-06"},
        {"1994-11-15T08:12:31Z", ""},
        {"Tue, 15 Nix 1994", ""},
    };
    LogNull log;
    for (const auto &d : dates) {
        const std::string head = std::string("HTTP/1.1 200 OK\r\nLast-Modified: ") + d.field + "\r\n\r\n";
        // Puts a parsed header straight into the client's last result, so the getter is tested
        // without a connection. The blank line at the end of the text closes the header block.
        ASSERT_TRUE(c.http->lastResult().response.setFromText(head.c_str(), log));
        XString out;
        c.http->get_LastModified(out);
        EXPECT_STREQ(out.getUtf8(), d.want) << d.field;
    }
    XString url("http://h.example:81/a/b%20c?q=1#f"), path;
    // The escape %20 stays as written, while host, port, query and fragment are dropped.
    EXPECT_TRUE(c.http->GetUrlPath(url, path));
    EXPECT_STREQ(path.getUtf8(), "/a/b%20c");

    // The second row shows three rules: a meta tag without a refresh is passed over, names match
    // in any letter case, and the URL ends at the first blank, so "/b c" gives "/b".
    struct MetaCase {
        const char *html;
        bool ok;
        const char *url;
    } metas[] = {
        {"<meta http-equiv=\"Refresh\" content=\"5; URL=http://x.test/next\">", true, "http://x.test/next"},
        {"<meta name=a><META HTTP-EQUIV='refresh' CONTENT='0;url=/b c'>", true, "/b"},
        // No URL= in the first refresh ends the search.
        {"<meta http-equiv=refresh content=\"5\"><meta http-equiv=refresh content=\"0;URL=/late\">", false, ""},
        {"<html>no meta</html>", false, ""},
    };
    for (const auto &m : metas) {
        XString html(m.html), out;
        EXPECT_EQ(c.http->ExtractMetaRefreshUrl(html, out), m.ok) << m.html;
        EXPECT_STREQ(out.getUtf8(), m.url) << m.html;
    }
}

TEST(ClientProperties, CookieXmlInMemoryAndDirectory)
{
    zdtest::TempDir dir;
    const char *xml = "<cookies><cookie key=\"a\" value=\"1\"/></cookies>";
    // The same steps run for three cookie directories. The fresh client and the unused directory
    // make the first GetCookieXml fail, which proves that the later success comes from
    // SetCookieXml.
    for (const std::string &where : {std::string(""), std::string("memory"), dir.path().string()}) {
        Client c;
        XString cookieDir(where.c_str());
        c.http->put_CookieDir(cookieDir);
        XString www("www.example.com"), api("api.example.com"), text(xml), out;
        EXPECT_FALSE(c.http->GetCookieXml(www, out)) << where;
        EXPECT_TRUE(c.http->SetCookieXml(www, text)) << where;
        // Another host of the same base domain shares the jar.
        EXPECT_TRUE(c.http->GetCookieXml(api, out)) << where;
        EXPECT_STREQ(out.getUtf8(), xml);
        if (!where.empty() && where != "memory") {
            EXPECT_EQ(clienttest::fileText(dir.file("example_com.xml")), xml);
        }
        XString none("");
        // Without a domain no jar name can be formed, so the call is refused for the in-memory jar
        // as well as for the directory.
        EXPECT_FALSE(c.http->SetCookieXml(none, text));
        EXPECT_NE(c.lastLogText().find("Failed to get cookie filename."), std::string::npos);
    }
}

} // namespace
