// Background calls of the client against the scripted peer: the result is
// read after the finished flag, a second call is refused while one runs,
// and dropping the last outside reference mid-call leaves the running
// thread a live client (the sanitizer build catches a use after free).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/client/ClientTestSupport.h"
#include "tests/http/cloud/S3Stub.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using clienttest::fileText;
using enginetest::loggedField;
using enginetest::Route;
using enginetest::ScriptedPeer;
using enginetest::sized;

// True when the flag came up within the time.
template <typename Pred> bool waitFor(Pred done, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(BackgroundCall, PostJsonResultAfterFinished)
{
    ScriptedPeer peer;
    Route slow{"/slow", {sized("200 OK", "{\"ok\":1}", "Content-Type: application/json\r\n")}};
    slow.delay = 0.4;
    ASSERT_TRUE(peer.start({slow}));
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString url(peer.url("/slow").c_str()), json("{\"a\":2}");
    EXPECT_EQ(http->PostJson(url, json, nullptr), nullptr);
    _clsBgTask &bg = http->bgTask();
    EXPECT_TRUE(bg.get_BackgroundBusy());

    // A second call while the first runs is refused at once and leaves it running.
    XString other(peer.url("/slow").c_str());
    EXPECT_EQ(http->PostJson(other, json, nullptr), nullptr);
    XString refused;
    http->get_LastLogText(refused);
    EXPECT_NE(std::string(refused.getUtf8()).find("Cannot do this while background HTTP task"), std::string::npos);

    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_FALSE(bg.get_BackgroundBusy());
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    ClsHttpResponse *r = http->takeBgResponse();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_StatusCode(), 200);
    XString body;
    r->BodyStr(body);
    EXPECT_STREQ(body.getUtf8(), "{\"ok\":1}");
    r->release();
    EXPECT_EQ(http->takeBgResponse(), nullptr);
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(loggedField(peer.requests().back(), "body"), R"({\"a\":2})");
    http->release();
}

TEST(BackgroundCall, DownloadOutcomes)
{
    zdtest::TempDir dir;
    const std::string payload(100000, 'y');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", payload)}}, {"/gone", {sized("404 Not Found", "no")}}}));
    struct Case {
        const char *path;
        bool success;
    };
    for (const Case &c : {Case{"/file", true}, Case{"/gone", false}}) {
        SCOPED_TRACE(c.path);
        ClsHttp *http = ClsHttp::createNew();
        http->put_UseBgThread(true);
        const std::string local = dir.file(std::string("out") + (c.path + 1));
        XString url(peer.url(c.path).c_str()), to(local.c_str());
        EXPECT_TRUE(http->Download(url, to, nullptr));
        _clsBgTask &bg = http->bgTask();
        ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
        EXPECT_EQ(bg.get_BackgroundSuccess(), c.success);
        if (c.success)
            EXPECT_EQ(fileText(local), payload);
        else {
            XString text;
            bg.getBackgroundLogText(text);
            EXPECT_NE(std::string(text.getUtf8()).find("The server did not answer with the file."),
                      std::string::npos);
        }
        http->release();
    }
}

// The quick text calls leave the out text alone and put the body in the result text.
TEST(BackgroundCall, QuickTextCallsFillResultString)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/t", {sized("200 OK", "body \xC3\xA9", "Content-Type: text/plain; charset=utf-8\r\n")}}}));
    using Call = bool (ClsHttp::*)(XString &, XString &, ProgressEvent *);
    struct Case {
        const char *verb;
        Call call;
    };
    for (const Case &c : {Case{"GET", &ClsHttp::QuickGetStr}, Case{"PUT", &ClsHttp::QuickPutStr},
                          Case{"DELETE", &ClsHttp::QuickDeleteStr}}) {
        SCOPED_TRACE(c.verb);
        ClsHttp *http = ClsHttp::createNew();
        http->put_UseBgThread(true);
        XString url(peer.url("/t").c_str()), out("untouched");
        EXPECT_TRUE((http->*c.call)(url, out, nullptr));
        EXPECT_STREQ(out.getUtf8(), "untouched");
        _clsBgTask &bg = http->bgTask();
        ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
        EXPECT_TRUE(bg.get_BackgroundSuccess());
        XString result;
        bg.getBackgroundResultString(result);
        EXPECT_STREQ(result.getUtf8(), "body \xC3\xA9");
        EXPECT_EQ(loggedField(peer.requests().back(), "method"), c.verb);
        http->release();
    }
}

// The existence test answers 2 at once; its answer comes as the result int
// and the success flag stays false. An upload's bytes are the call's own copy.
TEST(BackgroundCall, S3CallsThroughTheStub)
{
    s3test::S3Stub stub;
    ASSERT_TRUE(stub.start());
    ClsHttp *http = s3test::s3Client(stub.port(), 4);
    http->put_UseBgThread(true);
    _clsBgTask &bg = http->bgTask();
    XString type("text/plain"), bucket("bg"), object("kept.txt");
    DataBuffer bytes;
    bytes.append("kept", 4);
    ASSERT_TRUE(http->S3_UploadBytes(bytes, type, bucket, object, nullptr));
    bytes.clearData();
    bytes.append("old", 3);
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());

    EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 2);
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_FALSE(bg.get_BackgroundSuccess());
    EXPECT_EQ(bg.get_BackgroundResultInt(), 1);

    EXPECT_TRUE(http->S3_DownloadBytes(bucket, object, bytes, nullptr));
    EXPECT_TRUE(bytes.equalsBytes("old", 3)) << "the out bytes stay untouched";
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    DataBuffer result;
    bg.getBackgroundResultBytes(result);
    EXPECT_TRUE(result.equalsBytes("kept", 4));
    for (const std::string &line : stub.requests())
        EXPECT_EQ(authtest::jsonField(line, "verdict"), "ok") << line;
    http->release();
}

TEST(BackgroundCall, ClientReleasedMidCall)
{
    zdtest::TempDir dir;
    const std::string payload(50000, 'z');
    ScriptedPeer peer;
    Route slow{"/slow", {sized("200 OK", payload)}};
    slow.delay = 0.3;
    ASSERT_TRUE(peer.start({slow}));
    const std::string local = dir.file("late.bin");
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString url(peer.url("/slow").c_str()), to(local.c_str());
    ASSERT_TRUE(http->Download(url, to, nullptr));
    http->release(); // the last outside reference; the thread keeps its own
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(local) && fileText(local) == payload; }));
    // The thread's release follows the file's replace; give it time to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(peer.requests().size(), 1u);
}

} // namespace
