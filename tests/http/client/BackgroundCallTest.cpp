// Background calls of the client against the scripted peer: the result is
// read after the finished flag, a second call is refused while one runs,
// and dropping the last outside reference mid-call leaves the running
// thread a live client (the sanitizer build catches a use after free).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ClsHashtable.h"
#include "core/log/ZdLogger.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/client/ClientTestSupport.h"
#include "tests/http/cloud/S3Stub.h"
#include "tests/http/cloud/SelfSignedCert.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using clienttest::fileText;
using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::Route;
using enginetest::ScriptedPeer;
using enginetest::sized;

// True when the flag came up within the time.
template <typename Pred> bool waitFor(Pred done, int ms = 10000)
{
    // Polls every 10 ms, so the default allows about a thousand tries. The check after the loop
    // catches a flag that came up during the last sleep.
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Runs a text call on a new client with UseBgThread on: it starts, leaves its
// out text alone and succeeds; the body comes back as the result text.
std::string backgroundText(const std::function<bool(ClsHttp &, XString &)> &call)
{
    // The call's own return value only tells that the work was started. The outcome is read from
    // the task object, after the finished flag and before the client is released, because the task
    // is reached through the client.
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString out("untouched");
    EXPECT_TRUE(call(*http, out));
    EXPECT_STREQ(out.getUtf8(), "untouched");
    _clsBgTask &bg = http->bgTask();
    EXPECT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    XString result;
    bg.getBackgroundResultString(result);
    http->release();
    return result.getUtf8();
}

TEST(BackgroundCall, PostJsonResultAfterFinished)
{
    ScriptedPeer peer;
    Route slow{"/slow", {sized("200 OK", "{\"ok\":1}", "Content-Type: application/json\r\n")}};
    // The delay keeps the first call running long enough for the busy check and the second call
    // below.
    slow.delay = 0.4;
    ASSERT_TRUE(peer.start({slow}));
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString url(peer.url("/slow").c_str()), json("{\"a\":2}");
    // Null is also what a refused call returns, so it does not tell the two apart; the busy flag
    // and, for the second call, the log do.
    EXPECT_EQ(http->PostJson(url, json, nullptr), nullptr);
    _clsBgTask &bg = http->bgTask();
    EXPECT_TRUE(bg.get_BackgroundBusy());

    // A second call while the first runs is refused at once and leaves it running.
    XString other(peer.url("/slow").c_str());
    EXPECT_EQ(http->PostJson(other, json, nullptr), nullptr);
    XString refused;
    // LastLogText may wait for the object lock until the running call ends. That does no harm
    // here, since nothing below needs the call to be still running.
    http->get_LastLogText(refused);
    EXPECT_NE(std::string(refused.getUtf8()).find("Cannot do this while background HTTP task"), std::string::npos);

    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_FALSE(bg.get_BackgroundBusy());
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    // The response is handed over to the caller, who must release it. The task keeps nothing back,
    // so a second take gives null.
    ClsHttpResponse *r = http->takeBgResponse();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_StatusCode(), 200);
    XString body;
    r->BodyStr(body);
    EXPECT_STREQ(body.getUtf8(), "{\"ok\":1}");
    r->release();
    EXPECT_EQ(http->takeBgResponse(), nullptr);
    // A single logged request shows that the refused call never reached the peer.
    ASSERT_EQ(peer.requests().size(), 1u);
    // The peer's log line is JSON and the field is compared as it stands there, with the quotes
    // still escaped.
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
    // A 404 is a failure of the download, not of the start: Download returns true for both paths,
    // and only the success flag tells them apart.
    for (const Case &c : {Case{"/file", true}, Case{"/gone", false}}) {
        SCOPED_TRACE(c.path);
        ClsHttp *http = ClsHttp::createNew();
        http->put_UseBgThread(true);
        // The added 1 skips the slash, so /file is stored as outfile and /gone as outgone.
        const std::string local = dir.file(std::string("out") + (c.path + 1));
        XString url(peer.url(c.path).c_str()), to(local.c_str());
        EXPECT_TRUE(http->Download(url, to, nullptr));
        _clsBgTask &bg = http->bgTask();
        ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
        EXPECT_EQ(bg.get_BackgroundSuccess(), c.success);
        if (c.success)
            EXPECT_EQ(fileText(local), payload);
        else {
            // The reason for the failure has to come from the task's log, because the call itself
            // had returned before the peer answered.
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
        XString url(peer.url("/t").c_str());
        EXPECT_EQ(backgroundText([&](ClsHttp &h, XString &out) { return (h.*c.call)(url, out, nullptr); }),
                  "body \xC3\xA9");
        // backgroundText returns only after the call has finished, so the last request in the log
        // is the one just made.
        EXPECT_EQ(loggedField(peer.requests().back(), "method"), c.verb);
    }
}

// Each call that returns a response gives null at once; the response waits
// for BgResponseObject, once, with the domain of the call.
TEST(BackgroundCall, ResponseCalls)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/r", {sized("200 OK", "answer", "Content-Type: text/plain\r\n")}},
                            {"/sync", {sized("200 OK", "synced", "Content-Type: text/plain\r\n")}}}));
    // The form and the request object are shared by the cases and released after the loop, when
    // each background call has ended.
    ClsHttpRequest *form = ClsHttpRequest::createNew();
    XString field("q"), value("a b");
    form->AddParam(field, value);
    ClsHttpRequest *sync = ClsHttpRequest::createNew();
    XString get("GET"), syncPath("/sync"), laterPath("/later");
    sync->put_Verb(get);
    sync->put_Path(syncPath);
    XString domain("127.0.0.1"), xml("<a>1</a>"), charset("utf-8"), put("PUT"), post("POST"), text("t"),
        type("text/plain");
    DataBuffer bytes;
    bytes.append("bin", 3);
    struct Case {
        const char *label, *method;
        std::function<ClsHttpResponse *(ClsHttp &, XString &)> call;
    };
    const Case cases[] = {
        {"PostXml", "POST", [&](ClsHttp &h, XString &u) { return h.PostXml(u, xml, charset, nullptr); }},
        {"PText", "PUT",
         [&](ClsHttp &h, XString &u) { return h.PText(put, u, text, charset, type, false, false, nullptr); }},
        {"PBinary", "POST",
         [&](ClsHttp &h, XString &u) { return h.PBinary(post, u, bytes, type, false, false, nullptr); }},
        {"GetHead", "HEAD", [](ClsHttp &h, XString &u) { return h.GetHead(u, nullptr); }},
        {"QuickGetObj", "GET", [](ClsHttp &h, XString &u) { return h.QuickGetObj(u, nullptr); }},
        {"PostUrlEncoded", "POST", [&](ClsHttp &h, XString &u) { return h.PostUrlEncoded(u, *form, nullptr); }},
        {"SynchronousRequest", "GET",
         [&](ClsHttp &h, XString &) {
             ClsHttpResponse *r = h.SynchronousRequest(domain, peer.port(), false, *sync, nullptr);
             // The call sends the request as it was when it was made.
             sync->put_Path(laterPath);
             return r;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own client, so a response left over from one case cannot pass for
        // that of the next.
        ClsHttp *http = ClsHttp::createNew();
        http->put_UseBgThread(true);
        XString url(peer.url("/r").c_str());
        // The null only means that no response is ready yet; a refused start would show as a
        // failed success flag or a missing response below.
        EXPECT_EQ(c.call(*http, url), nullptr);
        _clsBgTask &bg = http->bgTask();
        ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
        EXPECT_TRUE(bg.get_BackgroundSuccess());
        ClsHttpResponse *r = http->takeBgResponse();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->get_StatusCode(), 200);
        XString host;
        r->get_Domain(host);
        EXPECT_STREQ(host.getUtf8(), "127.0.0.1");
        r->release();
        EXPECT_EQ(http->takeBgResponse(), nullptr);
        const std::string logged = peer.requests().back();
        EXPECT_EQ(loggedField(logged, "method"), c.method);
        // This case ignores the url argument and takes its address from the domain, the port and
        // the request's own path, so its target is checked separately.
        if (std::string(c.label) == "SynchronousRequest") {
            EXPECT_EQ(loggedField(logged, "target"), "/sync");
        }
        // The space in the value "a b" must go out as %20, not as a plus sign.
        if (std::string(c.label) == "PostUrlEncoded") {
            EXPECT_EQ(loggedField(logged, "body"), "q=a%20b");
        }
        http->release();
    }
    form->release();
    sync->release();
}

TEST(BackgroundCall, BytesAndDigest)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/abc", {sized("200 OK", "abc")}}}));
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    _clsBgTask &bg = http->bgTask();
    // The spaces around the address must be dropped before the request, or the call would not
    // succeed.
    XString url((" " + peer.url("/abc") + " ").c_str());
    DataBuffer out;
    EXPECT_TRUE(http->QuickGet(url, out, nullptr));
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    // In a background call the caller's buffer is not filled; the three bytes are fetched from the
    // task instead.
    EXPECT_EQ(out.getSize(), 0u);
    DataBuffer bytes;
    bg.getBackgroundResultBytes(bytes);
    EXPECT_TRUE(bytes.equalsBytes("abc", 3));

    XString hashUrl(peer.url("/abc").c_str()), alg("sha256"), encoding("hex"), digest("untouched");
    // The client of the first call is used again: once the finished flag is up, a new call is
    // accepted and its outcome takes the place of the old one.
    EXPECT_TRUE(http->DownloadHash(hashUrl, alg, encoding, digest, nullptr));
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    EXPECT_STREQ(digest.getUtf8(), "untouched");
    XString result;
    bg.getBackgroundResultString(result);
    // The hex digits are compared in lower case, so the test does not depend on the case the
    // client writes. The expected value is the well-known SHA-256 of "abc".
    result.toLowerCase();
    EXPECT_STREQ(result.getUtf8(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    http->release();
}

// While a call runs, every method with a background id refuses at once
// with the busy message, and CloseAllConnections with its own.
TEST(BackgroundCall, BusyRefusesOtherCalls)
{
    ScriptedPeer peer;
    Route slow{"/slow", {sized("200 OK", "late")}};
    // All the refusals below must fit into this second, since each case first checks that the
    // background call is still running.
    slow.delay = 1.0;
    ASSERT_TRUE(peer.start({slow}));
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString url(peer.url("/slow").c_str()), out;
    ASSERT_TRUE(http->QuickGetStr(url, out, nullptr));
    ClsHttpRequest *req = ClsHttpRequest::createNew();
    XString domain("127.0.0.1"), alg("sha256"), enc("hex"), bucket("b"), object("k");
    DataBuffer bytes;
    const std::string busy = "Cannot do this while background HTTP task";
    // Each case turns its method's own sign of refusal into true: null for a response, false for a
    // flag and -1 for S3_FileExists, whose answer for a started call is 2.
    struct Case {
        const char *label;
        std::function<bool()> refused;
        std::string message;
    };
    const Case cases[] = {
        {"GetHead", [&] { return http->GetHead(url, nullptr) == nullptr; }, busy},
        {"QuickGet", [&] { return !http->QuickGet(url, bytes, nullptr); }, busy},
        {"QuickGetObj", [&] { return http->QuickGetObj(url, nullptr) == nullptr; }, busy},
        {"PostUrlEncoded", [&] { return http->PostUrlEncoded(url, *req, nullptr) == nullptr; }, busy},
        {"SynchronousRequest",
         [&] { return http->SynchronousRequest(domain, peer.port(), false, *req, nullptr) == nullptr; }, busy},
        {"DownloadHash", [&] { return !http->DownloadHash(url, alg, enc, out, nullptr); }, busy},
        {"Download", [&] { return !http->Download(url, out, nullptr); }, busy},
        {"S3_FileExists", [&] { return http->S3_FileExists(bucket, object, nullptr) == -1; }, busy},
        {"S3_ListBuckets", [&] { return !http->S3_ListBuckets(out, nullptr); }, busy},
        {"S3_UploadBytes", [&] { return !http->S3_UploadBytes(bytes, enc, bucket, object, nullptr); }, busy},
        {"CloseAllConnections", [&] { return !http->CloseAllConnections(nullptr); },
         "Cannot close connections while a background task is running."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // If the slow call had already ended, the method under test would start for real instead
        // of being refused, so the test stops here.
        ASSERT_TRUE(http->bgTask().get_BackgroundBusy());
        EXPECT_TRUE(c.refused());
        // Refused at once: had the call waited for the background one, that would have ended.
        EXPECT_TRUE(http->bgTask().get_BackgroundBusy());
        // The object's log directly: LastLogText would wait for the object lock.
        StringBuffer text;
        http->objectLog().getText(text);
        EXPECT_NE(std::string(text.getString()).find(c.message), std::string::npos) << text.getString();
    }
    _clsBgTask &bg = http->bgTask();
    EXPECT_TRUE(bg.get_BackgroundBusy());
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    // Only the slow request was logged: none of the refused calls sent anything to the peer.
    EXPECT_EQ(peer.requests().size(), 1u);
    req->release();
    http->release();
}

// The body uploads that answer with text put it into the result text; PutText
// with MD5 off and gzip on sends a gzip body without Content-MD5.
TEST(BackgroundCall, BodyUploadsFillResultString)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/u", {sized("200 OK", "answer", "Content-Type: text/plain; charset=utf-8\r\n")}}}));
    // The text is 200 equal characters, a body that gzip can shrink.
    XString xml("<a>1</a>"), text(std::string(200, 'g').c_str()), charset("utf-8"), type("text/plain");
    DataBuffer bytes;
    bytes.append("bin", 3);
    struct Case {
        const char *label, *method;
        std::function<bool(ClsHttp &, XString &, XString &)> call;
    };
    // The two flags before the out text are MD5 and gzip, in that order. PostBinary turns on the
    // first and PutText the second, and the header checks below depend on these choices.
    const Case cases[] = {
        {"PostBinary", "POST",
         [&](ClsHttp &h, XString &u, XString &o) { return h.PostBinary(u, bytes, type, true, false, o, nullptr); }},
        {"PutBinary", "PUT",
         [&](ClsHttp &h, XString &u, XString &o) { return h.PutBinary(u, bytes, type, false, false, o, nullptr); }},
        {"PutText", "PUT",
         [&](ClsHttp &h, XString &u, XString &o) {
             return h.PutText(u, text, charset, type, false, true, o, nullptr);
         }},
        {"XmlRpc", "POST", [&](ClsHttp &h, XString &u, XString &o) { return h.XmlRpc(u, xml, o, nullptr); }},
        {"XmlRpcPut", "PUT", [&](ClsHttp &h, XString &u, XString &o) { return h.XmlRpcPut(u, xml, o, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        XString url(peer.url("/u").c_str());
        EXPECT_EQ(backgroundText([&](ClsHttp &h, XString &out) { return c.call(h, url, out); }), "answer");
        const std::string logged = peer.requests().back();
        EXPECT_EQ(loggedField(logged, "method"), c.method);
        if (std::string(c.label) == "PutText") {
            EXPECT_EQ(loggedHeader(logged, "content-encoding"), "gzip");
            // An empty string here means that the peer saw no such header.
            EXPECT_EQ(loggedHeader(logged, "content-md5"), "");
        }
        if (std::string(c.label) == "PostBinary") {
            // Content-MD5 carries the 16 digest bytes in base64, which makes 24 characters. The
            // value belongs to the body "bin", so it changes if those bytes do.
            EXPECT_EQ(loggedHeader(logged, "content-md5"), "wREb1RKynoIbEguGRGAmuA==");
        }
    }
}

// The token call keeps its own references on the claims and the
// certificate: the caller drops both at once and the thread still reads them.
TEST(BackgroundCall, TokenCallHoldsItsObjects)
{
    zdtest::TempDir dir;
    // The certificate has no private key on purpose: the call then ends at the signing step with a
    // known message, and no token server is needed.
    ClsCert *c = certtest::selfSignedCertWithoutKey(dir);
    ASSERT_NE(c, nullptr);
    ClsHashtable *claims = ClsHashtable::createNewCls();
    claims->insertUtf8("iss", "svc@example");
    claims->insertUtf8("scope", "s");
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString token("untouched");
    // True only says that the thread was started. The missing key is found later, on the thread,
    // and shows in the success flag and the log.
    EXPECT_TRUE(http->G_SvcOauthAccessToken2(*claims, 3600, *c, token, nullptr));
    // Both releases must stay ahead of the wait. Made after it, they would no longer show that the
    // thread holds its own references.
    claims->release();
    c->release();
    _clsBgTask &bg = http->bgTask();
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_FALSE(bg.get_BackgroundSuccess());
    EXPECT_STREQ(token.getUtf8(), "untouched");
    XString text;
    bg.getBackgroundLogText(text);
    // The worker ran on the stored claims: it got as far as the missing private key.
    EXPECT_NE(std::string(text.getUtf8()).find("No RSA private key"), std::string::npos) << text.getUtf8();
    http->release();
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
    // The buffer is changed while the upload may still be running. The download at the end must
    // give "kept", which it can do only if the bytes were copied before the call returned.
    bytes.clearData();
    bytes.append("old", 3);
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());

    // The 2 stands for a started call and is no answer about the object. The answer is the result
    // int read below, where 1 means that the object is there.
    EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 2);
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    // The false flag is no error for this call, so a caller has to go by the result int and not by
    // the success flag.
    EXPECT_FALSE(bg.get_BackgroundSuccess());
    EXPECT_EQ(bg.get_BackgroundResultInt(), 1);

    // The buffer still holds "old" from above, which makes any write into it by the call visible.
    EXPECT_TRUE(http->S3_DownloadBytes(bucket, object, bytes, nullptr));
    EXPECT_TRUE(bytes.equalsBytes("old", 3)) << "the out bytes stay untouched";
    ASSERT_TRUE(waitFor([&] { return bg.get_BackgroundFinished(); }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    DataBuffer result;
    bg.getBackgroundResultBytes(result);
    EXPECT_TRUE(result.equalsBytes("kept", 4));
    // The stub records its verdict on each request, so a request it objected to fails the test
    // even when the client took the answer as good.
    for (const std::string &line : stub.requests())
        EXPECT_EQ(authtest::jsonField(line, "verdict"), "ok") << line;
    http->release();
}

// The application polls the historian while the thread feeds it.
TEST(BackgroundCall, ProgressPolledWhileRunning)
{
    zdtest::TempDir dir;
    const std::string payload(400000, 'p');
    ScriptedPeer peer;
    Route chunked{"/big", {sized("200 OK", payload)}};
    chunked.split = 16384;
    ASSERT_TRUE(peer.start({chunked}));
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    _clsBgTask &bg = http->bgTask();
    // Recording is switched on before the download starts, so that its events are there to be
    // counted at the end.
    bg.put_RecordBackgroundEvents(true);
    XString url(peer.url("/big").c_str()), to(dir.file("big.bin").c_str());
    ASSERT_TRUE(http->Download(url, to, nullptr));
    int polls = 0;
    // The percentage and the event count are read while the thread may be writing them. Their
    // values depend on timing and are not checked here; the reads themselves are the point, above
    // all in a sanitizer build.
    ASSERT_TRUE(waitFor([&] {
        ++polls;
        (void)bg.get_BackgroundPercent();
        (void)bg.backgroundEventCount();
        return bg.get_BackgroundFinished();
    }));
    EXPECT_TRUE(bg.get_BackgroundSuccess());
    // Once the finished flag is up the values no longer move, so they can be compared.
    EXPECT_EQ(bg.get_BackgroundPercent(), 100);
    EXPECT_GT(bg.backgroundEventCount(), 0);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(fileText(dir.file("big.bin")), payload);
    http->release();
}

TEST(BackgroundCall, ClientReleasedMidCall)
{
    zdtest::TempDir dir;
    const std::string payload(50000, 'z');
    ScriptedPeer peer;
    Route slow{"/slow", {sized("200 OK", payload)}};
    // The delay makes sure that the release below comes while the thread is still waiting for the
    // peer.
    slow.delay = 0.3;
    ASSERT_TRUE(peer.start({slow}));
    const std::string local = dir.file("late.bin");
    ClsHttp *http = ClsHttp::createNew();
    http->put_UseBgThread(true);
    XString url(peer.url("/slow").c_str()), to(local.c_str());
    ASSERT_TRUE(http->Download(url, to, nullptr));
    http->release(); // the last outside reference; the thread keeps its own
    // After the release the client must not be touched, so the finished flag is out of reach and
    // the file on disk is the only sign that the call has ended. Its content is compared as well
    // as its presence, so a file that is not yet complete does not end the wait.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(local) && fileText(local) == payload; }));
    // The thread's release follows the file's replace; give it time to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One request shows that the call went through to the peer once and was not repeated after the
    // caller let go of the client.
    EXPECT_EQ(peer.requests().size(), 1u);
}

} // namespace
