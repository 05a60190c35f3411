// The public HTTP client's properties as tables: each accessor reaches its own
// setting of the client (a value put through the wrapper is the client's, and
// the client's value is the wrapper's), the accessors of a wrapper without a
// client answer neutrally, and the lifecycle and callback-object members.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api/ZdBaseProgress.h"
#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "api/ZdString.h"
#include "core/objects/ZdWeakPtr.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"

namespace {

ClsHttp &clientOf(ZdHttp &http) { return *dynamic_cast<ClsHttp *>(http.getImpl()); }

using TextGetter = std::function<void(ClsHttp &, XString &)>;

std::string implText(ClsHttp &h, const TextGetter &get)
{
    XString x;
    get(h, x);
    return x.getUtf8();
}

struct TextRow {
    const char *name;
    void (ZdHttp::*put)(const char *);
    const char *(ZdHttp::*ring)();
    void (ZdHttp::*get)(ZdString &);
    TextGetter client;
};

#define ZD_TEXT(Name, ring, client) {#Name, &ZdHttp::put_##Name, &ZdHttp::ring, &ZdHttp::get_##Name, &ClsHttp::client}

const TextRow kTexts[] = {
    ZD_TEXT(Accept, accept, get_Accept),
    ZD_TEXT(AcceptCharset, acceptCharset, get_AcceptCharset),
    ZD_TEXT(AcceptLanguage, acceptLanguage, get_AcceptLanguage),
    ZD_TEXT(Connection, connection, get_Connection),
    ZD_TEXT(Referer, referer, get_Referer),
    ZD_TEXT(UserAgent, userAgent, get_UserAgent),
    ZD_TEXT(BearerToken, bearerToken, get_BearerToken),
    ZD_TEXT(Login, login, get_Login),
    ZD_TEXT(LoginDomain, loginDomain, get_LoginDomain),
    ZD_TEXT(Password, password, get_Password),
    ZD_TEXT(AwsAccessKey, awsAccessKey, get_AwsAccessKey),
    ZD_TEXT(AwsSecretKey, awsSecretKey, get_AwsSecretKey),
    ZD_TEXT(AwsRegion, awsRegion, get_AwsRegion),
    ZD_TEXT(AwsEndpoint, awsEndpoint, get_AwsEndpoint),
    ZD_TEXT(AwsSubResources, awsSubResources, get_AwsSubResources),
    ZD_TEXT(SessionLogFilename, sessionLogFilename, get_SessionLogFilename),
    ZD_TEXT(ClientIpAddress, clientIpAddress, get_ClientIpAddress),
    ZD_TEXT(SocksHostname, socksHostname, get_SocksHostname),
    ZD_TEXT(SocksPassword, socksPassword, get_SocksPassword),
    ZD_TEXT(SocksUsername, socksUsername, get_SocksUsername),
    ZD_TEXT(HttpProxyAuthMethod, httpProxyAuthMethod, get_HttpProxyAuthMethod),
    ZD_TEXT(HttpProxyHostname, httpProxyHostname, get_HttpProxyHostname),
    ZD_TEXT(HttpProxyDomain, httpProxyDomain, get_HttpProxyNtlmDomain),
    ZD_TEXT(HttpProxyPassword, httpProxyPassword, get_HttpProxyPassword),
    ZD_TEXT(HttpProxyUsername, httpProxyUsername, get_HttpProxyUsername),
    ZD_TEXT(SslAllowedCiphers, sslAllowedCiphers, get_AllowedCiphers),
    ZD_TEXT(TlsPinSet, tlsPinSet, get_TlsPinSet),
    ZD_TEXT(RequiredContentType, requiredContentType, get_RequiredContentType),
    ZD_TEXT(RedirectVerb, redirectVerb, get_RedirectVerb),
    ZD_TEXT(StreamResponseBodyPath, streamResponseBodyPath, get_StreamResponseBodyPath),
    ZD_TEXT(CookieDir, cookieDir, get_CookieDir),
    ZD_TEXT(OAuthCallback, oAuthCallback, get_OAuthCallback),
    ZD_TEXT(OAuthConsumerKey, oAuthConsumerKey, get_OAuthConsumerKey),
    ZD_TEXT(OAuthConsumerSecret, oAuthConsumerSecret, get_OAuthConsumerSecret),
    ZD_TEXT(OAuthRealm, oAuthRealm, get_OAuthRealm),
    ZD_TEXT(OAuthSignatureMethod, oAuthSignatureMethod, get_OAuthSignatureMethod),
    ZD_TEXT(OAuthToken, oAuthToken, get_OAuthToken),
    ZD_TEXT(OAuthTokenSecret, oAuthTokenSecret, get_OAuthTokenSecret),
    ZD_TEXT(OAuthVerifier, oAuthVerifier, get_OAuthVerifier),
};

// A value of its own per property, one that no setter rewrites.
std::string valueOf(const char *name)
{
    std::string v = std::string("v-") + name;
    for (char &c : v)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

TEST(ZdHttpProperties, EachTextPropertyReachesItsOwnSetting)
{
    ZdHttp http;
    for (const TextRow &row : kTexts)
        (http.*row.put)(valueOf(row.name).c_str());
    for (const TextRow &row : kTexts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(implText(clientOf(http), row.client), valueOf(row.name));
        EXPECT_STREQ((http.*row.ring)(), valueOf(row.name).c_str());
        ZdString out;
        (http.*row.get)(out);
        EXPECT_STREQ(out.getUtf8(), valueOf(row.name).c_str());
    }
    // The protocol name is parsed, so it takes a name the client knows.
    http.put_SslProtocol("TLS 1.2");
    EXPECT_EQ(implText(clientOf(http), &ClsHttp::get_TlsProtocol), http.sslProtocol());
    EXPECT_STRNE(http.sslProtocol(), "");
}

TEST(ZdHttpProperties, EmptyHeaderValueRemovesTheField)
{
    ZdHttp http;
    http.put_AcceptLanguage("de");
    EXPECT_STREQ(http.acceptLanguage(), "de");
    EXPECT_TRUE(http.HasRequestHeader("Accept-Language"));
    http.put_AcceptLanguage("");
    EXPECT_STREQ(http.acceptLanguage(), "");
    EXPECT_FALSE(http.HasRequestHeader("Accept-Language"));
}

struct FlagRow {
    const char *name;
    void (ZdHttp::*put)(bool);
    bool (ZdHttp::*get)();
    std::function<bool(ClsHttp &)> client;
};

#define ZD_FLAG(Name, client) {#Name, &ZdHttp::put_##Name, &ZdHttp::get_##Name, client}

const FlagRow kFlags[] = {
    ZD_FLAG(AddHostHeader, &ClsHttp::get_AddHostHeader),
    ZD_FLAG(AllowGzip, &ClsHttp::get_AllowGzip),
    ZD_FLAG(AllowHeaderFolding, &ClsHttp::get_AllowHeaderFolding),
    ZD_FLAG(UseFirefoxUserAgent, &ClsHttp::get_UseFirefoxUserAgent),
    ZD_FLAG(UseIeUserAgent, &ClsHttp::get_UseIeUserAgent),
    ZD_FLAG(FollowRedirects, &ClsHttp::get_FollowRedirects),
    ZD_FLAG(KeepResponseBody, &ClsHttp::get_KeepResponseBody),
    ZD_FLAG(SaveCookies, &ClsHttp::get_SaveCookies),
    ZD_FLAG(SendCookies, &ClsHttp::get_SendCookies),
    ZD_FLAG(BasicAuth, &ClsHttp::get_BasicAuth),
    ZD_FLAG(DigestAuth, &ClsHttp::get_DigestAuth),
    ZD_FLAG(NegotiateAuth, &ClsHttp::get_NegotiateAuth),
    ZD_FLAG(NtlmAuth, &ClsHttp::get_NtlmAuth),
    ZD_FLAG(OAuth1, &ClsHttp::get_OAuth1),
    ZD_FLAG(AwsUseHttps, &ClsHttp::get_AwsUseHttps),
    ZD_FLAG(PreferIpv6, &ClsHttp::get_PreferIpv6),
    ZD_FLAG(UseIEProxy, &ClsHttp::get_UseIeProxy),
    ZD_FLAG(RequireSslCertVerify, &ClsHttp::get_RequireSslCertVerify),
    ZD_FLAG(KeepBgProgressInfo, [](ClsHttp &h) { return h.bgTask().get_RecordBackgroundEvents(); }),
    ZD_FLAG(UseBgThread, &ClsHttp::get_UseBgThread),
    ZD_FLAG(AbortRequested, &ClsHttp::get_AbortRequested),
    ZD_FLAG(SpareCacheFlag, &ClsHttp::get_SpareCacheFlag),
    ZD_FLAG(IgnoreNoCacheDirectives, &ClsHttp::get_IgnoreNoCacheDirectives),
};

TEST(ZdHttpProperties, EachFlagReachesItsOwnSetting)
{
    ZdHttp http;
    for (const FlagRow &row : kFlags) {
        SCOPED_TRACE(row.name);
        for (bool on : {true, false, true}) {
            (http.*row.put)(on);
            EXPECT_EQ(row.client(clientOf(http)), on);
            EXPECT_EQ((http.*row.get)(), on);
        }
        (http.*row.put)(false);
    }
    // Fetching from the cache needs a cache, which this client has not.
    http.put_FetchFromCache(true);
    EXPECT_EQ(http.get_FetchFromCache(), clientOf(http).get_FetchFromCache());
    http.put_UpdateCache(true);
    EXPECT_EQ(http.get_UpdateCache(), clientOf(http).get_UpdateCache());
}

struct NumberRow {
    const char *name;
    void (ZdHttp::*put)(int);
    int (ZdHttp::*get)();
    std::function<int64_t(ClsHttp &)> client;
    int value;
    int64_t stored;  // as the client keeps it
};

#define ZD_NUMBER(Name, client, value, stored) {#Name, &ZdHttp::put_##Name, &ZdHttp::get_##Name, client, value, stored}

const NumberRow kNumbers[] = {
    ZD_NUMBER(MaxResponseSize, &ClsHttp::get_MaxResponseSize, 123457, 123457),
    ZD_NUMBER(MaxUrlLen, &ClsHttp::get_MaxUrlLen, 2001, 2001),
    ZD_NUMBER(ReadTimeout, [](ClsHttp &h) { return h.settings().ReadTimeoutMs; }, 17, 17000),
    ZD_NUMBER(SendBufferSize, &ClsHttp::get_SendBufferSize, 4567, 4567),
    ZD_NUMBER(AwsSignatureVersion, &ClsHttp::get_AwsSignatureVersion, 4, 4),
    ZD_NUMBER(MaxConnections, &ClsHttp::get_MaxConnections, 7, 7),
    ZD_NUMBER(BandwidthThrottleDown, &ClsHttp::getRecvThrottle, 5000, 5000),
    ZD_NUMBER(BandwidthThrottleUp, &ClsHttp::getSendThrottle, 6000, 6000),
    ZD_NUMBER(ConnectTimeout, &ClsHttp::get_ConnectTimeoutMs, 21, 21000),
    ZD_NUMBER(SoRcvBuf, &ClsHttp::get_SoRcvBuf, 70001, 70001),
    ZD_NUMBER(SoSndBuf, &ClsHttp::get_SoSndBuf, 80001, 80001),
    ZD_NUMBER(SocksPort, &ClsHttp::get_SocksPort, 1081, 1081),
    ZD_NUMBER(SocksVersion, &ClsHttp::get_SocksVersion, 5, 5),
    ZD_NUMBER(HttpProxyPort, &ClsHttp::get_HttpProxyPort, 3129, 3129),
    ZD_NUMBER(HeartbeatIntervalMs, &ClsHttp::get_HeartbeatIntervalMs, 250, 250),
    ZD_NUMBER(PercentScale, &ClsHttp::get_PercentScale, 1000, 1000),
    ZD_NUMBER(DefaultFreshMinutes, &ClsHttp::get_DefaultFreshMinutes, 601, 601),
    ZD_NUMBER(FreshnessRule, &ClsHttp::get_FreshnessRule, 2, 2),
    ZD_NUMBER(LastModifiedPercent, &ClsHttp::get_LastModifiedPercent, 33, 33),
    ZD_NUMBER(MaxFreshMinutes, &ClsHttp::get_MaxFreshMinutes, 9001, 9001),
    ZD_NUMBER(MinFreshMinutes, &ClsHttp::get_MinFreshMinutes, 45, 45),
};

TEST(ZdHttpProperties, EachNumberReachesItsOwnSetting)
{
    ZdHttp http;
    for (const NumberRow &row : kNumbers)
        (http.*row.put)(row.value);
    for (const NumberRow &row : kNumbers) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.client(clientOf(http)), row.stored);
        EXPECT_EQ((http.*row.get)(), row.value);
    }
}

// The client's own rules, seen through the wrapper.
TEST(ZdHttpProperties, SettersKeepTheClientsRules)
{
    struct Case {
        void (ZdHttp::*put)(int);
        int (ZdHttp::*get)();
        int value;
        int reads;
    } cases[] = {
        {&ZdHttp::put_SendBufferSize, &ZdHttp::get_SendBufferSize, 0, 65535},
        {&ZdHttp::put_SendBufferSize, &ZdHttp::get_SendBufferSize, 100, 300},
        {&ZdHttp::put_SendBufferSize, &ZdHttp::get_SendBufferSize, 3000001, 3000000},
        {&ZdHttp::put_AwsSignatureVersion, &ZdHttp::get_AwsSignatureVersion, 3, 2},
        {&ZdHttp::put_AwsSignatureVersion, &ZdHttp::get_AwsSignatureVersion, 7, 4},
        {&ZdHttp::put_SocksVersion, &ZdHttp::get_SocksVersion, 3, 0},
        {&ZdHttp::put_PercentScale, &ZdHttp::get_PercentScale, 9, 100},
        {&ZdHttp::put_PercentScale, &ZdHttp::get_PercentScale, 100001, 100000},
    };
    ZdHttp http;
    for (const Case &c : cases) {
        (http.*c.put)(c.value);
        EXPECT_EQ((http.*c.get)(), c.reads) << c.value;
    }
    clientOf(http).put_ConnectTimeoutMs(1500);
    EXPECT_EQ(http.get_ConnectTimeout(), 1);

    http.put_NtlmAuth(true);
    http.put_BasicAuth(false);
    EXPECT_TRUE(http.get_NtlmAuth());
    http.put_BasicAuth(true);
    EXPECT_FALSE(http.get_NtlmAuth());

    http.put_UseIeUserAgent(true);
    http.put_UseFirefoxUserAgent(true);
    EXPECT_FALSE(http.get_UseIeUserAgent());
    EXPECT_STREQ(http.userAgent(), "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:49.0) Gecko/20100101 Firefox/49.0");

    http.put_AwsSubResources("??acl?x");
    EXPECT_STREQ(http.awsSubResources(), "acl?x");
    http.put_RequiredContentType("  text/html ; charset=utf-8");
    EXPECT_STREQ(http.requiredContentType(), "text/html");
}

// Read-only values answer what the client holds.
TEST(ZdHttpProperties, ReadOnlyValuesAreTheClients)
{
    ZdHttp http;
    ClsHttp &h = clientOf(http);
    h.setConnectFailReason(4);
    h.setNegotiated("TLS 1.3", "TLS_AES_128_GCM_SHA256");
    h.bgTask().setResultInt(-7);
    h.bgTask().resultString().setFromUtf8("bg text");
    h.bgTask().resultBytes().append("bytes", 5);
    EXPECT_EQ(http.get_ConnectFailReason(), 4);
    EXPECT_STREQ(http.tlsVersion(), "TLS 1.3");
    EXPECT_STREQ(http.tlsCipherSuite(), "TLS_AES_128_GCM_SHA256");
    EXPECT_EQ(http.get_BgResultInt(), -7);
    EXPECT_STREQ(http.bgResultString(), "bg text");
    ZdByteData data;
    data.appendCharN('o', 3);
    ASSERT_TRUE(http.get_BgResultData(data));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.getData()), data.getSize()), "bytes");
    EXPECT_TRUE(http.get_BgTaskFinished());
    EXPECT_FALSE(http.get_BgTaskRunning());
    EXPECT_FALSE(http.get_BgTaskSuccess());
    EXPECT_EQ(http.get_BgPercentDone(), 0);
    EXPECT_EQ(http.get_BgProgressInfoCount(), 0);
    EXPECT_EQ(http.get_LastStatus(), 0);
    EXPECT_STREQ(http.lastModified(), "");
    EXPECT_FALSE(http.get_WasRedirected());
    EXPECT_STREQ(http.finalRedirectUrl(), "");
    EXPECT_EQ(http.get_CacheRootCount(), 0);
    http.AddCacheRoot("/tmp/cache-root");
    EXPECT_EQ(http.get_CacheRootCount(), 1);
    XString root;
    ASSERT_TRUE(h.GetCacheRoot(0, root));
    EXPECT_NE(std::string(root.getUtf8()).find("cache-root"), std::string::npos);
    EXPECT_STREQ(http.getCacheRoot(0), root.getUtf8());
    EXPECT_STREQ(http.cacheRoot(0), root.getUtf8());
    EXPECT_EQ(http.getCacheRoot(1), nullptr);
}

// Without a client every accessor does nothing: texts stay as they were,
// numbers and flags answer 0 and false, setters change nothing.
TEST(ZdHttpProperties, WithoutAClientAccessorsAnswerNeutrally)
{
    ZdHttp http(0);
    for (const TextRow &row : kTexts) {
        (http.*row.put)("x");
        EXPECT_STREQ((http.*row.ring)(), "") << row.name;
        ZdString out;
        out.setString("kept");
        (http.*row.get)(out);
        EXPECT_STREQ(out.getUtf8(), "kept") << row.name;
    }
    for (const FlagRow &row : kFlags) {
        (http.*row.put)(true);
        EXPECT_FALSE((http.*row.get)()) << row.name;
    }
    for (const NumberRow &row : kNumbers) {
        (http.*row.put)(row.value);
        EXPECT_EQ((http.*row.get)(), 0) << row.name;
    }
    ZdByteData data;
    EXPECT_FALSE(http.get_BgResultData(data));
    EXPECT_FALSE(http.get_LastCallSucceeded());
}

TEST(ZdHttpProperties, AttachImplAdoptsAClient)
{
    ZdHttp http(0);
    http.attachImpl(nullptr);
    EXPECT_EQ(http.getImpl(), nullptr);
    ClsHttp *client = ClsHttp::createNew();
    http.attachImpl(client);
    http.attachImpl(client);  // the one held: no second adoption
    http.put_UserAgent("agent");
    EXPECT_STREQ(http.userAgent(), "agent");
    EXPECT_EQ(client->refCount(), 1);
    http.resetContent();
    EXPECT_STREQ(http.version(), "2.1.0.17");
    std::unique_ptr<ZdHttp> made(ZdHttp::createNew());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->getImpl(), nullptr);
}

TEST(ZdHttpProperties, CallbackObjectIsHeldThroughItsWeakPointer)
{
    ZdHttp http;
    EXPECT_EQ(http.get_EventCallbackObject(), nullptr);
    EXPECT_EQ(http.callbackKind(), 0);
    auto progress = std::make_unique<ZdHttpProgress>();
    const int before = progress->getWeakPtr()->refCount();
    http.put_EventCallbackObject(progress.get());
    http.put_EventCallbackObject(progress.get());
    EXPECT_EQ(progress->getWeakPtr()->refCount(), before + 1);
    EXPECT_EQ(http.callbackKind(), 3);
    EXPECT_EQ(http.get_EventCallbackObject(), progress.get());
    http.put_EventCallbackObject(nullptr);
    EXPECT_EQ(progress->getWeakPtr()->refCount(), before);
    EXPECT_EQ(http.get_EventCallbackObject(), nullptr);
    EXPECT_EQ(http.callbackKind(), 3);
    // Gone: the wrapper's weak pointer answers null.
    http.put_EventCallbackObject(progress.get());
    progress.reset();
    EXPECT_EQ(http.get_EventCallbackObject(), nullptr);
}

} // namespace
