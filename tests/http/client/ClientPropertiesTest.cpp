// Properties of the HTTP client object: new-client defaults, header-valued
// properties, request-header methods, authentication words and AWS settings.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "core/log/LogBase.h"
#include "http/client/ClsHttp.h"
#include "http/engine/ZdHttpRequest.h"

namespace {

struct Client {
    ClsHttp *http = ClsHttp::createNew();
    ~Client() { http->release(); }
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
    struct Case {
        int32_t in, out;
    } sizes[] = {{0, 65535}, {-5, 65535}, {299, 300}, {300, 300}, {3000001, 3000000}};
    for (const auto &s : sizes) {
        c.http->put_SendBufferSize(s.in);
        EXPECT_EQ(c.http->get_SendBufferSize(), s.out) << s.in;
    }
    XString stamp;
    EXPECT_TRUE(c.http->GenTimeStamp(stamp));
    EXPECT_TRUE(std::string(stamp.getUtf8()).ends_with(" +0000"));
}

TEST(ClientProperties, HeadersAndRequestHeaderMethods)
{
    Client c;
    XString v("utf-8"), out, name("accept-charset");
    c.http->put_AcceptCharset(v);
    c.http->get_AcceptCharset(out);
    EXPECT_STREQ(out.getUtf8(), "utf-8");
    EXPECT_TRUE(c.http->HasRequestHeader(name));
    c.http->RemoveRequestHeader(name);
    EXPECT_FALSE(c.http->GetRequestHeader(name, out));
    EXPECT_STREQ(out.getUtf8(), "");
    XString host("Host"), value("example.test");
    c.http->SetRequestHeader(host, value);
    EXPECT_FALSE(c.http->get_AddHostHeader());
    c.http->put_AddHostHeader(true);
    EXPECT_FALSE(c.http->HasRequestHeader(host));
}

TEST(ClientProperties, AuthWordsAndAws)
{
    Client c;
    c.http->put_DigestAuth(true);
    c.http->put_BasicAuth(true);
    EXPECT_TRUE(c.http->get_BasicAuth());
    EXPECT_FALSE(c.http->get_DigestAuth());
    c.http->put_DigestAuth(false);
    EXPECT_TRUE(c.http->get_BasicAuth());
    c.http->put_BasicAuth(false);
    EXPECT_STREQ(c.http->settings().AuthMethod.getString(), "");

    struct Case {
        int32_t in, out;
    } versions[] = {{4, 4}, {9, 4}, {3, 2}, {0, 2}};
    for (const auto &v : versions) {
        c.http->put_AwsSignatureVersion(v.in);
        EXPECT_EQ(c.http->get_AwsSignatureVersion(), v.out);
    }
    XString sub("??acl"), out;
    c.http->put_AwsSubResources(sub);
    c.http->get_AwsSubResources(out);
    EXPECT_STREQ(out.getUtf8(), "acl");
}

} // namespace

namespace {

TEST(ClientProperties, FinalizedHostAndEncoding)
{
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
        EXPECT_TRUE(request.hasHeaderField("Accept-Encoding"));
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
