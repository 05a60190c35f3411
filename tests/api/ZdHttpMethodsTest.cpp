// The public HTTP client's methods: a table that each reaches its own client
// method (the method log it leaves), then each shape of the frame once
// against the scripted peer: flag, byte output, text with its ring forms,
// response, no result, the flag left false, a background call's response.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/ZdBaseProgress.h"
#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "http/client/ClsHttp.h"
#include "tests/api/ApiPeer.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::ScriptedPeer;
using enginetest::sized;

// The methods that wrote into a log: its contexts under the root.
std::vector<std::string> methodsOfLog(const std::string &log)
{
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = log.find("\n  ", at)) != std::string::npos) {
        at += 3;
        std::string line = log.substr(at, log.find('\n', at) - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != ' ' && line[0] != '-' && line.back() == ':')
            names.push_back(line.substr(0, line.size() - 1));
    }
    return names;
}

class ZdHttpMethods : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start({{"/text", {sized("200 OK", "plain body", "Content-Type: text/plain\r\n")}},
                                {"/json", {sized("200 OK", "{\"a\":1}", "Content-Type: application/json\r\n")}},
                                {"/missing", {sized("404 Not Found", "no")}}}));
    }
    std::string url(const char *path) const { return peer.url(path); }

    ScriptedPeer peer;
    zdtest::TempDir dir;
};

struct Reach {
    const char *name;
    const char *logged;  // the client method's log name
    std::function<void(ZdHttp &, const std::string &url, const std::string &file)> call;
};

const Reach kReaches[] = {
    {"Download", "Download", [](ZdHttp &h, const std::string &u, const std::string &f) { h.Download(u.c_str(), f.c_str()); }},
    {"DownloadAppend", "DownloadAppend",
     [](ZdHttp &h, const std::string &u, const std::string &f) { h.DownloadAppend(u.c_str(), f.c_str()); }},
    {"ResumeDownload", "ResumeDownload",
     [](ZdHttp &h, const std::string &u, const std::string &f) { h.ResumeDownload(u.c_str(), f.c_str()); }},
    {"DownloadHash", "DownloadHash",
     [](ZdHttp &h, const std::string &u, const std::string &) { h.downloadHash(u.c_str(), "sha256", "hex"); }},
    {"QuickGet", "QuickGet",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         ZdByteData out;
         h.QuickGet(u.c_str(), out);
     }},
    {"QuickGetStr", "QuickGetStr", [](ZdHttp &h, const std::string &u, const std::string &) { h.quickGetStr(u.c_str()); }},
    {"QuickPutStr", "QuickPutStr", [](ZdHttp &h, const std::string &u, const std::string &) { h.quickPutStr(u.c_str()); }},
    {"QuickDeleteStr", "QuickDeleteStr",
     [](ZdHttp &h, const std::string &u, const std::string &) { h.quickDeleteStr(u.c_str()); }},
    {"GetHead", "GetHead", [](ZdHttp &h, const std::string &u, const std::string &) { delete h.GetHead(u.c_str()); }},
    {"PostJson", "PostJson", [](ZdHttp &h, const std::string &u, const std::string &) { delete h.PostJson(u.c_str(), "{}"); }},
    // PostJson2 logs under the name of the call it serves.
    {"PostJson2", "PostJson",
     [](ZdHttp &h, const std::string &u, const std::string &) { delete h.PostJson2(u.c_str(), "text/json", "{}"); }},
    {"PostUrlEncoded", "PostUrlEncoded",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         ZdHttpRequest req;
         delete h.PostUrlEncoded(u.c_str(), req);
     }},
    {"QuickGetObj", "QuickGetObj", [](ZdHttp &h, const std::string &u, const std::string &) { delete h.QuickGetObj(u.c_str()); }},
    {"SynchronousRequest", "SynchronousRequest",
     [](ZdHttp &h, const std::string &, const std::string &) {
         ZdHttpRequest req;
         delete h.SynchronousRequest("127.0.0.1", 1, false, req);
     }},
    {"CloseAllConnections", "CloseAllConnections", [](ZdHttp &h, const std::string &, const std::string &) { h.CloseAllConnections(); }},
    {"SetRequestHeader", "SetRequestHeader", [](ZdHttp &h, const std::string &, const std::string &) { h.SetRequestHeader("X-A", "1"); }},
    {"RemoveRequestHeader", "RemoveRequestHeader",
     [](ZdHttp &h, const std::string &, const std::string &) { h.RemoveRequestHeader("X-A"); }},
    {"GetRequestHeader", "GetRequestHeader", [](ZdHttp &h, const std::string &, const std::string &) { h.requestHeader("Accept"); }},
    {"HasRequestHeader", "HasRequestHeader", [](ZdHttp &h, const std::string &, const std::string &) { h.HasRequestHeader("Accept"); }},
    {"SetUrlVar", "SetUrlVar", [](ZdHttp &h, const std::string &, const std::string &) { h.SetUrlVar("v", "1"); }},
    {"ClearUrlVars", "ClearUrlVars", [](ZdHttp &h, const std::string &, const std::string &) { h.ClearUrlVars(); }},
    {"DnsCacheClear", "DnsCacheClear", [](ZdHttp &h, const std::string &, const std::string &) { h.DnsCacheClear(); }},
    {"ClearInMemoryCookies", "ClearInMemoryCookies",
     [](ZdHttp &h, const std::string &, const std::string &) { h.ClearInMemoryCookies(); }},
    {"AddCacheRoot", "AddCacheRoot", [](ZdHttp &h, const std::string &, const std::string &f) { h.AddCacheRoot(f.c_str()); }},
    {"AddQuickHeader", "AddQuickHeader", [](ZdHttp &h, const std::string &, const std::string &) { h.AddQuickHeader("X-Q", "1"); }},
    {"RemoveQuickHeader", "RemoveQuickHeader",
     [](ZdHttp &h, const std::string &, const std::string &) { h.RemoveQuickHeader("X-Q"); }},
    {"RenderGet", "RenderGet", [](ZdHttp &h, const std::string &u, const std::string &) { h.renderGet(u.c_str()); }},
    {"GetDomain", "GetDomain", [](ZdHttp &h, const std::string &u, const std::string &) { h.domain(u.c_str()); }},
    {"PostXml", "PostXml",
     [](ZdHttp &h, const std::string &u, const std::string &) { delete h.PostXml(u.c_str(), "<a/>", "utf-8"); }},
    {"PText", "PText",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         delete h.PText("PUT", u.c_str(), "t", "utf-8", "text/plain", false, false);
     }},
    {"PBinary", "PBinary",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         ZdByteData d;
         delete h.PBinary("PUT", u.c_str(), d, "application/octet-stream", false, false);
     }},
    {"PutText", "PutText",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         h.putText(u.c_str(), "t", "utf-8", "text/plain", false, false);
     }},
    {"PostBinary", "PostBinary",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         ZdByteData d;
         h.postBinary(u.c_str(), d, "application/octet-stream", false, false);
     }},
    {"PutBinary", "PutBinary",
     [](ZdHttp &h, const std::string &u, const std::string &) {
         ZdByteData d;
         h.putBinary(u.c_str(), d, "application/octet-stream", false, false);
     }},
    {"XmlRpc", "XmlRpcPost", [](ZdHttp &h, const std::string &u, const std::string &) { h.xmlRpc(u.c_str(), "<a/>"); }},
    {"XmlRpcPut", "XmlRpcPut", [](ZdHttp &h, const std::string &u, const std::string &) { h.xmlRpcPut(u.c_str(), "<a/>"); }},
    {"GetUrlPath", "GetUrlPath", [](ZdHttp &h, const std::string &u, const std::string &) { h.urlPath(u.c_str()); }},
    {"ExtractMetaRefreshUrl", "ExtractMetaRefreshUrl",
     [](ZdHttp &h, const std::string &, const std::string &) { h.extractMetaRefreshUrl("<html></html>"); }},
    {"GetCookieXml", "GetCookieXml", [](ZdHttp &h, const std::string &, const std::string &) { h.cookieXml("example.com"); }},
    {"SetCookieXml", "SetCookieXml",
     [](ZdHttp &h, const std::string &, const std::string &) { h.SetCookieXml("example.com", "<cookies/>"); }},
    // The S3 calls go to a proxy that refuses them, never out.
    {"S3_CreateBucket", "S3_CreateBucket", [](ZdHttp &h, const std::string &, const std::string &) { h.S3_CreateBucket("b"); }},
    {"S3_DeleteBucket", "S3_DeleteBucket", [](ZdHttp &h, const std::string &, const std::string &) { h.S3_DeleteBucket("b"); }},
    {"S3_DeleteObject", "S3_DeleteObject",
     [](ZdHttp &h, const std::string &, const std::string &) { h.S3_DeleteObject("b", "o"); }},
    {"S3_DownloadBytes", "S3_DownloadBytes",
     [](ZdHttp &h, const std::string &, const std::string &) {
         ZdByteData out;
         h.S3_DownloadBytes("b", "o", out);
     }},
    {"S3_DownloadFile", "S3_DownloadFile",
     [](ZdHttp &h, const std::string &, const std::string &f) { h.S3_DownloadFile("b", "o", f.c_str()); }},
    {"S3_DownloadString", "S3_DownloadString",
     [](ZdHttp &h, const std::string &, const std::string &) { h.s3_DownloadString("b", "o", "utf-8"); }},
    {"S3_FileExists", "S3_FileExists", [](ZdHttp &h, const std::string &, const std::string &) { h.S3_FileExists("b", "o"); }},
    {"S3_ListBucketObjects", "S3_ListBucketObjects",
     [](ZdHttp &h, const std::string &, const std::string &) { h.s3_ListBucketObjects("b"); }},
    {"S3_ListBuckets", "S3_ListBuckets", [](ZdHttp &h, const std::string &, const std::string &) { h.s3_ListBuckets(); }},
    {"S3_UploadBytes", "S3_UploadBytes",
     [](ZdHttp &h, const std::string &, const std::string &) {
         ZdByteData d;
         h.S3_UploadBytes(d, "t", "b", "o");
     }},
    {"S3_UploadFile", "S3_UploadFile",
     [](ZdHttp &h, const std::string &, const std::string &f) { h.S3_UploadFile(f.c_str(), "t", "b", "o"); }},
    {"S3_UploadString", "S3_UploadString",
     [](ZdHttp &h, const std::string &, const std::string &) { h.S3_UploadString("x", "utf-8", "t", "b", "o"); }},
};

TEST_F(ZdHttpMethods, EachMethodReachesItsOwnClientMethod)
{
    ZdHttp http;
    const std::string file = dir.file("reach.bin");
    http.put_ConnectTimeout(5);
    for (const Reach &r : kReaches) {
        if (std::string(r.name).rfind("S3_", 0) == 0) {
            http.put_HttpProxyHostname("127.0.0.1");
            http.put_HttpProxyPort(1);
        }
        // A log of another method first, so that a call that reaches nothing shows.
        if (std::string(r.logged) == "ClearUrlVars")
            http.SetUrlVar("x", "y");
        else
            http.ClearUrlVars();
        r.call(http, url("/text"), file);
        const std::vector<std::string> names = methodsOfLog(http.lastLogText());
        EXPECT_NE(std::find(names.begin(), names.end(), r.logged), names.end()) << r.name;
    }
}

TEST_F(ZdHttpMethods, FlagAndByteOutput)
{
    ZdHttp http;
    ZdByteData out;
    out.appendCharN('x', 4);
    EXPECT_TRUE(http.QuickGet(url("/text").c_str(), out));
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "plain body");
    EXPECT_EQ(http.get_LastStatus(), 200);
    EXPECT_STREQ(http.lastStatusText(), "OK");
    EXPECT_NE(std::string(http.lastResponseHeader()).find("Content-Type: text/plain"), std::string::npos);
    EXPECT_STREQ(http.lastHeader(), http.lastResponseHeader());
    EXPECT_STREQ(http.lastContentType(), "text/plain");
    EXPECT_FALSE(http.Download(url("/missing").c_str(), dir.file("none").c_str()));
    EXPECT_FALSE(http.get_LastCallSucceeded());
    // A refused connection leaves its reason.
    EXPECT_FALSE(http.Download("http://127.0.0.1:1/", dir.file("none").c_str()));
    EXPECT_NE(http.get_ConnectFailReason(), 0);
}

TEST_F(ZdHttpMethods, TextResultsAndTheirRingForms)
{
    ZdHttp http;
    ZdString out;
    ASSERT_TRUE(http.QuickGetStr(url("/text").c_str(), out));
    EXPECT_STREQ(out.getUtf8(), "plain body");
    EXPECT_STREQ(http.lastResponseBody(), "plain body");
    EXPECT_EQ(http.quickGetStr(url("/missing").c_str()), nullptr);
    EXPECT_FALSE(http.get_LastCallSucceeded());

    // A ring text lives through the next nine text results.
    const char *kept = http.quickGetStr(url("/json").c_str());
    ASSERT_NE(kept, nullptr);
    const std::string copy = kept;
    for (int i = 0; i < 9; ++i)
        http.requestHeader("Accept");
    EXPECT_EQ(std::string(kept), copy);

    // The two ring forms of a Get method agree.
    http.SetRequestHeader("X-Ring", "same");
    EXPECT_STREQ(http.getRequestHeader("X-Ring"), "same");
    EXPECT_STREQ(http.requestHeader("X-Ring"), "same");
    EXPECT_EQ(http.getRequestHeader("X-None"), nullptr);
}

TEST_F(ZdHttpMethods, TextWithoutARequest)
{
    ZdHttp http;
    const char *stamp = http.genTimeStamp();
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_EQ(std::string(stamp).size(), std::string("Sat, 19 Dec 2026 12:56:21 +0000").size()) << stamp;
    EXPECT_EQ(std::string(stamp).substr(std::string(stamp).size() - 6), " +0000");

    ClsHttp &client = *dynamic_cast<ClsHttp *>(http.getImpl());
    client.aws().m_accessKey.setString("AKIDEXAMPLE");
    client.aws().m_secretKey.setString("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    const char *signedUrl = http.s3_GenerateUrlV4(true, "bucket", "a b.txt", 60, "s3");
    ASSERT_NE(signedUrl, nullptr) << http.lastLogText();
    EXPECT_EQ(std::string(signedUrl).rfind("https://", 0), 0u) << signedUrl;
    EXPECT_NE(std::string(signedUrl).find("X-Amz-Signature="), std::string::npos) << signedUrl;
}

TEST_F(ZdHttpMethods, HeaderMethodsAndUrlVariablesShapeTheRequest)
{
    ZdHttp http;
    http.SetRequestHeader("X-Trace", "t1");
    EXPECT_TRUE(http.get_LastCallSucceeded());
    http.put_LastCallSucceeded(true);
    EXPECT_TRUE(http.HasRequestHeader("X-Trace"));
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_TRUE(http.SetUrlVar("page", "json"));
    std::unique_ptr<ZdHttpResponse> r(http.PostJson2(url("/{$page}").c_str(), "application/json", "[1]"));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    EXPECT_EQ(r->statusCode(), 200);
    std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "target"), "/json");
    EXPECT_EQ(loggedHeader(logged, "x-trace"), "t1");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/json");

    http.RemoveRequestHeader("X-Trace");
    EXPECT_FALSE(http.HasRequestHeader("X-Trace"));
    http.ClearUrlVars();
    r.reset(http.GetHead(url("/json").c_str()));
    ASSERT_NE(r, nullptr);
    logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "HEAD");
    EXPECT_EQ(loggedHeader(logged, "x-trace"), "");
}

TEST_F(ZdHttpMethods, BytesAndTextGoAsTheBody)
{
    ZdHttp http;
    ZdByteData data;
    const unsigned char raw[] = {0x00, 0xFF, 'b', 0x00};
    data.append(raw, sizeof(raw));
    std::unique_ptr<ZdHttpResponse> r(http.PBinary("PUT", url("/json").c_str(), data, "application/x-raw", false, false));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "PUT");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/x-raw");
    EXPECT_EQ(loggedField(logged, "body"), R"(\u0000\u00ffb\u0000)");

    // Text in either mode goes out in the named charset.
    AnsiCodePage page(1252);
    struct Case {
        bool utf8;
        const char *text;
    } cases[] = {{false, "caf\xE9"}, {true, "caf\xC3\xA9"}};
    for (const Case &c : cases) {
        http.put_Utf8(c.utf8);
        const char *answer = http.putText(url("/text").c_str(), c.text, "utf-8", "text/plain", false, false);
        ASSERT_NE(answer, nullptr) << http.lastLogText();
        EXPECT_STREQ(answer, "plain body");
        logged = peer.requests().back();
        EXPECT_EQ(loggedField(logged, "method"), "PUT");
        EXPECT_EQ(loggedField(logged, "body"), R"(caf\u00c3\u00a9)") << c.utf8;
    }
}

TEST_F(ZdHttpMethods, UtilitiesWithoutASentRequest)
{
    ZdHttp http;
    EXPECT_STREQ(http.getDomain("http://www.example.com:8080/a"), "www.example.com");
    EXPECT_STREQ(http.domain("http://www.example.com:8080/a"), "www.example.com");
    const std::string encoded = http.urlEncode("a b&c");
    EXPECT_EQ(encoded.find(' '), std::string::npos) << encoded;
    EXPECT_STREQ(http.urlDecode(encoded.c_str()), "a b&c");
    EXPECT_TRUE(http.AddQuickHeader("X-Quick", "q1"));
    const std::string rendered = http.renderGet(url("/text").c_str());
    EXPECT_NE(rendered.find("GET /text HTTP/1.1"), std::string::npos) << rendered;
    EXPECT_NE(rendered.find("X-Quick: q1"), std::string::npos) << rendered;
    EXPECT_TRUE(http.RemoveQuickHeader("X-Quick"));
    EXPECT_EQ(std::string(http.renderGet(url("/text").c_str())).find("X-Quick"), std::string::npos);
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(ZdHttpMethods, PublicArgumentsAndPathsInTheWrappersMode)
{
    ZdHttp http;
    ZdHttpRequest form;
    form.AddParam("course", "KOR GW1");
    std::unique_ptr<ZdHttpResponse> r(http.PostUrlEncoded(url("/json").c_str(), form));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "POST");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/x-www-form-urlencoded");
    EXPECT_NE(loggedField(logged, "body").find("course=KOR"), std::string::npos) << logged;

    http.put_Utf8(true);
    const std::string target = dir.file("caf\xC3\xA9.txt");
    ASSERT_TRUE(http.Download(url("/text").c_str(), target.c_str())) << http.lastLogText();
    EXPECT_TRUE(std::filesystem::exists(target));
}

// A response wrapper inherits the client's mode.
TEST_F(ZdHttpMethods, ResponsesComeInTheClientsMode)
{
    for (bool utf8 : {false, true}) {
        ZdHttp http;
        http.put_Utf8(utf8);
        std::unique_ptr<ZdHttpResponse> r(http.QuickGetObj(url("/json").c_str()));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(http.get_LastCallSucceeded());
        EXPECT_EQ(r->get_Utf8(), utf8);
        EXPECT_STREQ(r->bodyStr(), "{\"a\":1}");
    }
}

// Progress of a starred method goes to the callback object once one is set.
class Recorder : public ZdHttpProgress {
public:
    void beginReceive() override { events.push_back("beginReceive"); }
    void endReceive(bool) override { events.push_back("endReceive"); }
    std::vector<std::string> events;
};

TEST_F(ZdHttpMethods, StarredMethodsReportToTheCallbackObject)
{
    ZdHttp http;
    Recorder recorder;
    ASSERT_TRUE(http.Download(url("/text").c_str(), dir.file("a").c_str()));
    http.put_EventCallbackObject(&recorder);
    ASSERT_TRUE(http.Download(url("/text").c_str(), dir.file("b").c_str()));
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "endReceive"), recorder.events.end());
}

TEST_F(ZdHttpMethods, BackgroundCallHandsOverItsResponse)
{
    ZdHttp http;
    http.put_UseBgThread(true);
    http.put_KeepBgProgressInfo(true);
    EXPECT_EQ(http.PostJson(url("/json").c_str(), "{}"), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!http.get_BgTaskFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(http.get_BgTaskFinished());
    EXPECT_FALSE(http.get_BgTaskRunning());
    EXPECT_TRUE(http.get_BgTaskSuccess()) << http.bgLastErrorText();
    std::unique_ptr<ZdHttpResponse> r(http.BgResponseObject());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_EQ(r->statusCode(), 200);
    EXPECT_EQ(http.BgResponseObject(), nullptr);
    EXPECT_FALSE(http.get_LastCallSucceeded());
    if (http.get_BgProgressInfoCount() > 0) {
        EXPECT_NE(http.getBgProgressInfoName(0), nullptr);
        EXPECT_NE(http.getBgProgressInfoValue(0), nullptr);
    }
    http.ClearBgProgressInfo();
    EXPECT_EQ(http.get_BgProgressInfoCount(), 0);
    http.BgTaskAbort();
    EXPECT_TRUE(http.get_LastCallSucceeded());

    // A text call's answer is the background result string.
    http.put_UseBgThread(true);
    ZdString started;
    http.QuickGetStr(url("/text").c_str(), started);
    while (!http.get_BgTaskFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(http.get_BgTaskSuccess()) << http.bgLastErrorText();
    EXPECT_STREQ(http.bgResultString(), "plain body");
}

TEST(ZdHttpMethodsWithoutClient, AnswerNeutrallyAndLeaveTheFlag)
{
    ZdHttp http(0);
    ZdString out;
    ZdByteData bytes;
    ZdHttpRequest req;
    EXPECT_FALSE(http.Download("http://127.0.0.1:1/", "x"));
    EXPECT_FALSE(http.QuickGet("http://127.0.0.1:1/", bytes));
    EXPECT_FALSE(http.QuickGetStr("http://127.0.0.1:1/", out));
    EXPECT_EQ(http.quickGetStr("http://127.0.0.1:1/"), nullptr);
    EXPECT_EQ(http.PostJson("http://127.0.0.1:1/", "{}"), nullptr);
    EXPECT_EQ(http.SynchronousRequest("127.0.0.1", 1, false, req), nullptr);
    EXPECT_FALSE(http.HasRequestHeader("Accept"));
    EXPECT_EQ(http.BgResponseObject(), nullptr);
    http.SetRequestHeader("A", "b");
    EXPECT_STREQ(http.lastLogText(), "m_base is NULL.");
}

} // namespace
