// The public HTTP client's asynchronous methods: the arguments each stores in
// its task (kinds and order) as one table against the adapters' own lists;
// tasks run, waited for and cancelled on the pool against the scripted peer;
// results by kind; a task outlives its client wrapper.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/HttpAsyncAdapters.h"
#include "api/ZdBinData.h"
#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "api/ZdStringBuilder.h"
#include "core/tasks/ClsTask.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::loggedField;
using enginetest::ScriptedPeer;
using enginetest::sized;

ClsTask &taskOf(ZdTask &task) { return *dynamic_cast<ClsTask *>(task.getImpl()); }

// The letters of the stored arguments, in order.
std::string storedKinds(ClsTask &task)
{
    std::string kinds;
    for (int32_t i = 0;; ++i) {
        switch (task.getArgType(i)) {
        case 0: return kinds;
        case 3: kinds += 'i'; break;
        case 4: kinds += 'b'; break;
        case 5: kinds += 's'; break;
        case 6: kinds += 'y'; break;
        case 7: kinds += 'o'; break;
        default: kinds += '?'; break;
        }
    }
}

struct Call {
    const char *name;
    const char *kinds;  // s string, i integer, b bool, y bytes, o object
    std::function<ZdTask *(ZdHttp &, ZdByteData &, ZdHttpRequest &)> start;
};

const Call kCalls[] = {
    {"CloseAllConnections", "", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.CloseAllConnectionsAsync(); }},
    {"Download", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.DownloadAsync("u", "p"); }},
    {"DownloadAppend", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.DownloadAppendAsync("u", "p"); }},
    {"ResumeDownload", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.ResumeDownloadAsync("u", "p"); }},
    {"DownloadHash", "sss",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.DownloadHashAsync("u", "sha256", "hex"); }},
    {"QuickDeleteStr", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.QuickDeleteStrAsync("u"); }},
    {"QuickGetStr", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.QuickGetStrAsync("u"); }},
    {"QuickPutStr", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.QuickPutStrAsync("u"); }},
    {"GetHead", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.GetHeadAsync("u"); }},
    {"PostJson", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.PostJsonAsync("u", "{}"); }},
    {"PostJson2", "sss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.PostJson2Async("u", "t", "{}"); }},
    {"PostUrlEncoded", "so", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &r) { return h.PostUrlEncodedAsync("u", r); }},
    {"QuickGetObj", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.QuickGetObjAsync("u"); }},
    {"SynchronousRequest", "sibo",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &r) { return h.SynchronousRequestAsync("d", 443, true, r); }},
    {"QuickGet", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.QuickGetAsync("u"); }},
    {"PostBinary", "sysbb",
     [](ZdHttp &h, ZdByteData &d, ZdHttpRequest &) { return h.PostBinaryAsync("u", d, "t", true, false); }},
    {"PutBinary", "sysbb",
     [](ZdHttp &h, ZdByteData &d, ZdHttpRequest &) { return h.PutBinaryAsync("u", d, "t", false, true); }},
    {"PutText", "ssssbb",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.PutTextAsync("u", "x", "utf-8", "t", true, true); }},
    {"XmlRpc", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.XmlRpcAsync("u", "<a/>"); }},
    {"XmlRpcPut", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.XmlRpcPutAsync("u", "<a/>"); }},
    {"PBinary", "ssysbb",
     [](ZdHttp &h, ZdByteData &d, ZdHttpRequest &) { return h.PBinaryAsync("PUT", "u", d, "t", false, false); }},
    {"PostXml", "sss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.PostXmlAsync("u", "<a/>", "utf-8"); }},
    {"PText", "sssssbb",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.PTextAsync("PUT", "u", "x", "utf-8", "t", false, false); }},
    {"S3_CreateBucket", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_CreateBucketAsync("b"); }},
    {"S3_DeleteBucket", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_DeleteBucketAsync("b"); }},
    {"S3_DeleteObject", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_DeleteObjectAsync("b", "o"); }},
    {"S3_DownloadBytes", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_DownloadBytesAsync("b", "o"); }},
    {"S3_DownloadFile", "sss",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_DownloadFileAsync("b", "o", "p"); }},
    {"S3_DownloadString", "sss",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_DownloadStringAsync("b", "o", "utf-8"); }},
    {"S3_FileExists", "ss", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_FileExistsAsync("b", "o"); }},
    {"S3_ListBucketObjects", "s", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_ListBucketObjectsAsync("b"); }},
    {"S3_ListBuckets", "", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_ListBucketsAsync(); }},
    {"S3_UploadBytes", "ysss",
     [](ZdHttp &h, ZdByteData &d, ZdHttpRequest &) { return h.S3_UploadBytesAsync(d, "t", "b", "o"); }},
    {"S3_UploadFile", "ssss",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_UploadFileAsync("p", "t", "b", "o"); }},
    {"S3_UploadString", "sssss",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.S3_UploadStringAsync("x", "utf-8", "t", "b", "o"); }},
    // The task holds its own reference of the holder object.
    {"DownloadBd", "so", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdBinData bd; return h.DownloadBdAsync("u", bd); }},
    {"DownloadSb", "sso",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdStringBuilder sb; return h.DownloadSbAsync("u", "utf-8", sb); }},
    {"QuickGetBd", "so", [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdBinData bd; return h.QuickGetBdAsync("u", bd); }},
    {"QuickGetSb", "so",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdStringBuilder sb; return h.QuickGetSbAsync("u", sb); }},
    {"PBinaryBd", "ssosbb",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) {
         ZdBinData bd;
         return h.PBinaryBdAsync("PUT", "u", bd, "t", false, false);
     }},
    {"PTextSb", "ssossbb",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) {
         ZdStringBuilder sb;
         return h.PTextSbAsync("PUT", "u", sb, "utf-8", "t", false, false);
     }},
    {"PostJson3", "sso",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdJsonObject j; return h.PostJson3Async("u", "t", j); }},
    {"S3_DeleteMultipleObjects", "so",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdStringArray a; return h.S3_DeleteMultipleObjectsAsync("b", a); }},
    {"G_SvcOauthAccessToken", "sssio",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { ZdCert c; return h.G_SvcOauthAccessTokenAsync("i", "s", "u", 60, c); }},
    {"G_SvcOauthAccessToken2", "oio",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) {
         ZdHashtable t;
         ZdCert c;
         return h.G_SvcOauthAccessToken2Async(t, 60, c);
     }},
    {"GetServerSslCert", "si",
     [](ZdHttp &h, ZdByteData &, ZdHttpRequest &) { return h.GetServerSslCertAsync("example.com", 443); }},
};

const _zdAsyncMethod *adapterRow(const std::string &name)
{
    for (size_t i = 0; i < kHttpAsyncMethodCount; ++i)
        if (kHttpAsyncMethods[i].name == name)
            return &kHttpAsyncMethods[i];
    return nullptr;
}

TEST(ZdHttpAsync, EveryMethodStoresItsArgumentsInOrder)
{
    ZdHttp http;
    ZdByteData data;
    ZdHttpRequest req;
    std::set<std::string> seen;
    for (const Call &c : kCalls) {
        const std::string name = std::string(c.name) + "Async";
        SCOPED_TRACE(name);
        const _zdAsyncMethod *row = adapterRow(name);
        ASSERT_NE(row, nullptr);
        seen.insert(name);
        EXPECT_EQ(row->argKinds(), c.kinds);
        std::unique_ptr<ZdTask> task(c.start(http, data, req));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(storedKinds(taskOf(*task)), c.kinds);
        EXPECT_STREQ(task->status(), "loaded");
        const std::string log = http.lastLogText();
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_NE(log.find("Success."), std::string::npos) << log;
    }
    EXPECT_EQ(seen.size(), kHttpAsyncMethodCount);
}

TEST(ZdHttpAsync, StoredValuesAreTheCallersInTheWrappersMode)
{
    ZdHttp http;
    ZdHttpRequest req;
    http.put_Utf8(true);
    // The client's success flag is not the method's to touch.
    http.put_LastCallSucceeded(false);
    std::unique_ptr<ZdTask> task(http.SynchronousRequestAsync("h\xC3\xA9st", 443, true, req));
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_TRUE(task->get_Utf8());
    http.put_Utf8(false);
    ClsTask &t = taskOf(*task);
    XString domain;
    ASSERT_TRUE(t.getStringArg(0, domain));
    EXPECT_STREQ(domain.getUtf8(), "h\xC3\xA9st");
    EXPECT_EQ(t.getInt32Arg(1), 443u);
    EXPECT_TRUE(t.getBoolArg(2));
    EXPECT_EQ(t.getClsArg(3), req.getImpl());
}

// Without a client nothing is made, and no task is left behind.
TEST(ZdHttpAsync, WithoutAClientEveryMethodAnswersNull)
{
    ZdHttp http(0);
    ZdByteData data;
    ZdHttpRequest req;
    const int64_t before = ClsTask::liveTaskCount();
    for (const Call &c : kCalls)
        EXPECT_EQ(c.start(http, data, req), nullptr) << c.name;
    EXPECT_EQ(ClsTask::liveTaskCount(), before);
}

class ZdHttpAsyncPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        enginetest::Route slow{"/slow", {sized("200 OK", "late")}};
        slow.delay = 3;
        ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", payload)}},
                                {"/json", {sized("200 OK", "{\"ok\":1}", "Content-Type: application/json\r\n")}},
                                {"/missing", {sized("404 Not Found", "no")}},
                                slow}));
    }
    std::string url(const char *path) const { return peer.url(path); }

    // Runs the task on the pool and waits for its end.
    static void runOnPool(ZdTask &task)
    {
        ASSERT_TRUE(task.Run());
        ASSERT_TRUE(task.Wait(20000));
        EXPECT_STREQ(task.status(), "completed");
    }

    ScriptedPeer peer;
    const std::string payload = std::string(50000, 'p');
    zdtest::TempDir dir;
};

TEST_F(ZdHttpAsyncPeer, ResultsByKind)
{
    ZdHttp http;
    const std::string target = dir.file("down.bin");

    std::unique_ptr<ZdTask> flag(http.DownloadAsync(url("/file").c_str(), target.c_str()));
    ASSERT_NE(flag, nullptr);
    runOnPool(*flag);
    EXPECT_STREQ(flag->resultType(), "bool");
    EXPECT_TRUE(flag->GetResultBool());
    EXPECT_FALSE(flag->get_LastCallSucceeded());
    EXPECT_EQ(std::filesystem::file_size(target), payload.size());

    std::unique_ptr<ZdTask> text(http.QuickGetStrAsync(url("/json").c_str()));
    runOnPool(*text);
    EXPECT_STREQ(text->resultType(), "string");
    EXPECT_STREQ(text->getResultString(), "{\"ok\":1}");

    std::unique_ptr<ZdTask> failed(http.QuickGetStrAsync(url("/missing").c_str()));
    runOnPool(*failed);
    EXPECT_STREQ(failed->resultType(), "string");
    ZdString none;
    EXPECT_FALSE(failed->GetResultString(none));
    EXPECT_EQ(failed->getResultString(), nullptr);

    std::unique_ptr<ZdTask> bytes(http.QuickGetAsync(url("/file").c_str()));
    runOnPool(*bytes);
    EXPECT_STREQ(bytes->resultType(), "bytes");
    ZdByteData copy, once, again;
    ASSERT_TRUE(bytes->CopyResultBytes(copy));
    ASSERT_TRUE(bytes->GetResultBytes(once));
    EXPECT_EQ(once.getSize(), payload.size());
    EXPECT_EQ(copy.getSize(), payload.size());
    EXPECT_TRUE(bytes->GetResultBytes(again));
    EXPECT_EQ(again.getSize(), 0u);

    std::unique_ptr<ZdTask> object(http.PostJsonAsync(url("/json").c_str(), "{\"q\":2}"));
    runOnPool(*object);
    EXPECT_STREQ(object->resultType(), "object");
    ZdHttpResponse response(0);
    ASSERT_TRUE(response.adoptTaskResult(*object));
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_STREQ(response.bodyStr(), "{\"ok\":1}");
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), "{\\\"q\\\":2}");

    std::unique_ptr<ZdTask> noResponse(http.PostJsonAsync("http://127.0.0.1:1/json", "{}"));
    runOnPool(*noResponse);
    EXPECT_STREQ(noResponse->resultType(), "object");
    ZdHttpResponse nothing(0);
    EXPECT_FALSE(nothing.adoptTaskResult(*noResponse));
}

// The task fills or sends the caller's holder object when it runs.
TEST_F(ZdHttpAsyncPeer, HolderObjectsAreTheCallersOwn)
{
    ZdHttp http;
    ZdBinData bd;
    std::unique_ptr<ZdTask> download(http.DownloadBdAsync(url("/file").c_str(), bd));
    EXPECT_EQ(bd.get_NumBytes(), 0);
    runOnPool(*download);
    EXPECT_TRUE(download->GetResultBool());
    EXPECT_EQ(bd.get_NumBytes(), int(payload.size()));

    ZdStringBuilder sb;
    std::unique_ptr<ZdTask> text(http.QuickGetSbAsync(url("/json").c_str(), sb));
    runOnPool(*text);
    EXPECT_TRUE(text->GetResultBool());
    EXPECT_STREQ(sb.getAsString(), "{\"ok\":1}");

    std::unique_ptr<ZdTask> sent(http.PTextSbAsync("POST", url("/json").c_str(), sb, "utf-8", "text/plain", false, false));
    runOnPool(*sent);
    ZdHttpResponse response(0);
    ASSERT_TRUE(response.adoptTaskResult(*sent));
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), "{\\\"ok\\\":1}");
}

TEST_F(ZdHttpAsyncPeer, TheTaskOutlivesTheClientWrapper)
{
    const std::string target = dir.file("late.bin");
    auto *http = new ZdHttp();
    std::unique_ptr<ZdTask> task(http->DownloadAsync(url("/file").c_str(), target.c_str()));
    ASSERT_NE(task, nullptr);
    delete http;
    runOnPool(*task);
    EXPECT_TRUE(task->GetResultBool());
    EXPECT_EQ(std::filesystem::file_size(target), payload.size());
}

TEST_F(ZdHttpAsyncPeer, CancelStopsAQueuedOrRunningTask)
{
    ZdHttp http;
    std::unique_ptr<ZdTask> task(http.QuickGetStrAsync(url("/slow").c_str()));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->Run());
    EXPECT_TRUE(task->Cancel());
    ASSERT_TRUE(task->Wait(20000));
    const std::string status = task->status();
    EXPECT_TRUE(status == "canceled" || status == "aborted") << status;
    EXPECT_EQ(task->getResultString(), nullptr);
}

} // namespace
