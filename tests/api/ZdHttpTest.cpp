// The public HTTP client as the application drives it, against the scripted
// peer: the JSON post and its header set, downloads, the multipart upload
// through a request object, and the log of a failed call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "tests/api/ApiPeer.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::ScriptedPeer;
using enginetest::sized;

// Drives the public client against a scripted peer and checks both ends of each exchange: what the
// caller gets back, and the request text the peer recorded. Most tests start their own peer with a
// few routes, make the call, and take the latest request from peer.requests(). The helper here
// looks for a quoted name followed by a colon, which tells a header that was not sent from one
// sent with an empty value. Where an independent reading is needed, for code pages and multipart
// bodies, Python supplies the expected bytes or parses the request.
bool logged(const std::string &request, const std::string &name)
{
    return request.find("\"" + name + "\": ") != std::string::npos;
}

// One path that answers the JSON text as UTF-8.
std::vector<enginetest::Route> jsonAnswer(const std::string &json)
{
    return {{"/json", {sized("200 OK", json, "Content-Type: application/json; charset=utf-8\r\n")}}};
}

TEST(ZdHttp, PostJsonBodyAndTheApplicationsHeaders)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(jsonAnswer("{\"name\":\"caf\xC3\xA9\"}")));
    ZdHttp http;
    http.put_Utf8(true);
    // An empty value for this and the next two settings means the header is left out altogether,
    // as the loop below confirms.
    http.put_AcceptCharset("");
    http.put_AcceptLanguage("");
    http.put_UserAgent("");
    // Switching gzip off does not drop Accept-Encoding: it is still sent, with an empty value.
    http.put_AllowGzip(false);
    std::unique_ptr<ZdHttpResponse> r(http.PostJson(peer.url("/json").c_str(), "{\"q\":1}"));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_TRUE(r->get_Utf8());
    EXPECT_EQ(r->statusCode(), 200);
    EXPECT_STREQ(r->bodyStr(), "{\"name\":\"caf\xC3\xA9\"}");
    const std::string req = peer.requests().back();
    EXPECT_EQ(loggedField(req, "method"), "POST");
    EXPECT_EQ(loggedHeader(req, "content-type"), "application/jsonrequest");
    // The log is JSON text itself, so the quotes of the body appear with backslashes.
    EXPECT_EQ(loggedField(req, "body"), "{\\\"q\\\":1}");
    for (const char *field : {"user-agent", "accept-charset", "accept-language"})
        EXPECT_FALSE(logged(req, field)) << field;
    EXPECT_TRUE(logged(req, "accept-encoding"));
    EXPECT_EQ(loggedHeader(req, "accept-encoding"), "");

    // A user agent set again is sent again.
    http.put_UserAgent("Linkscout/1");
    r.reset(http.PostJson(peer.url("/json").c_str(), "{}"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(loggedHeader(peer.requests().back(), "user-agent"), "Linkscout/1");
}

// In ANSI mode the UTF-8 answer comes out in the process code page.
TEST(ZdHttp, PostJsonBodyInTheAnsiCodePage)
{
    struct Case {
        uint32_t cp;
        const char *utf8;
        const char *python;  // the same text as a Python literal
    } cases[] = {
        {949, "\xED\x95\x9C\xEA\xB5\xAD \xEA\xB3\xA8\xED\x94\x84", "'\\ud55c\\uad6d \\uace8\\ud504'"},
        {1252, "caf\xC3\xA9 \xC3\x85se \xE2\x82\xAC", "'caf\\u00e9 \\u00c5se \\u20ac'"},
    };
    // For 1252 the accented letters shrink to one byte each and the euro sign from three to one,
    // so 14 bytes of UTF-8 become 10.
    for (const auto &c : cases) {
        ScriptedPeer peer;
        const std::string json = std::string("{\"name\":\"") + c.utf8 + "\"}";
        ASSERT_TRUE(peer.start(jsonAnswer(json)));
        // Must be in place before the response text is read, and a new one is made for each case.
        AnsiCodePage page(c.cp);
        ZdHttp http;
        http.put_Utf8(false);
        std::unique_ptr<ZdHttpResponse> r(http.PostJson(peer.url("/json").c_str(), "{}"));
        ASSERT_NE(r, nullptr) << http.lastLogText();
        // Builds a Python expression that joins the JSON frame and the literal; encoding it with
        // Python's own codec gives a reference independent of the client.
        const std::string text = std::string("('{\"name\":\"' + ") + c.python + " + '\"}')";
        const std::string want = pyBytes(text + ".encode('cp" + std::to_string(c.cp) + "')");
        EXPECT_EQ(std::string(r->bodyStr()), want) << c.cp;
    }
}

TEST(ZdHttp, FailedPostLeavesNoResponseAndALog)
{
    ZdHttp http;
    // The URL has no host, so the call fails without needing a peer.
    EXPECT_EQ(http.PostJson("http://", "{}"), nullptr);
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_NE(std::string(http.lastLogText()), "");
}

TEST(ZdHttp, DownloadWritesTheFileAndFailsOnErrors)
{
    zdtest::TempDir dir;
    const std::string payload(100000, 'd');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", payload)}},
                            {"/missing", {sized("404 Not Found", "no")}},
                            {"/moved", {sized("302 Found", "elsewhere", "Location: /file\r\n")}}}));
    const std::string target = dir.file("out.bin");
    // A redirect that is not followed writes no file, so it is no download.
    struct Case {
        const char *path;
        bool ok;
    } cases[] = {{"/file", true}, {"/missing", false}, {"/moved", false}};
    for (const auto &c : cases) {
        // The cases share one target, so a file left by the /file case would make the failing ones
        // look like downloads. Removing a file that is not there is no error.
        std::filesystem::remove(target);
        ZdHttp http;
        // Keeps the 302 as the final answer; followed, /moved would lead to /file and succeed.
        http.put_FollowRedirects(false);
        EXPECT_EQ(http.Download(peer.url(c.path).c_str(), target.c_str()), c.ok) << c.path;
        EXPECT_EQ(http.get_LastCallSucceeded(), c.ok) << c.path;
        EXPECT_EQ(std::filesystem::exists(target), c.ok) << c.path;
    }
    // The last case left no file, so the content check needs a download of its own.
    ZdHttp http;
    ASSERT_TRUE(http.Download(peer.url("/file").c_str(), target.c_str()));
    ZdByteData stored;
    ASSERT_TRUE(stored.loadFile(target.c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(stored.getData()), stored.getSize()), payload);
}

TEST(ZdHttp, SynchronousRequestSendsTheMultipartUpload)
{
    zdtest::TempDir dir;
    const std::string upload = dir.file("KORGW1_L.0002");
    // The temporary stream closes at the end of this statement, so the data is on disk before the
    // request reads it.
    std::ofstream(upload, std::ios::binary) << "course data";
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/appsRequest2/Upload_file.php", {sized("200 OK", "stored")}}}));
    ZdHttpRequest req;
    req.put_Verb("POST");
    // Given without a boundary; the client adds one, which the check on the logged header relies
    // on.
    req.put_ContentType("multipart/form-data");
    req.put_Path("/appsRequest2/Upload_file.php");
    req.put_LastCallSucceeded(false);
    req.AddHeader("Expect", "100-continue");
    EXPECT_TRUE(req.get_LastCallSucceeded());
    // The third argument ends up as the part's content type, as the parsed output below shows.
    ASSERT_TRUE(req.AddFileForUpload2("KORGW1_L.0002", upload.c_str(), "DBfiles/KOR/GW1"));
    ZdHttp http;
    std::unique_ptr<ZdHttpResponse> r(http.SynchronousRequest("127.0.0.1", peer.port(), false, req));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    EXPECT_EQ(r->statusCode(), 200);
    EXPECT_STREQ(r->bodyStr(), "stored");
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "POST");
    EXPECT_EQ(loggedHeader(logged, "expect"), "100-continue");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the boundary itself varies.
    EXPECT_EQ(loggedHeader(logged, "content-type").rfind("multipart/form-data; boundary=", 0), 0u);
    // Python's email parser reads the logged body as the multipart it claims to be.
    const zdtest::CommandResult parts = zdtest::runPython(
        "import sys, json, email, email.policy\n"
        "req = json.loads(sys.stdin.read())\n"
        "raw = ('Content-Type: ' + req['headers']['content-type'] + '\\r\\n\\r\\n' + req['body']).encode('latin-1')\n"
        "msg = email.message_from_bytes(raw, policy=email.policy.HTTP)\n"
        "for p in msg.iter_parts():\n"
        "    print(p.get_param('name', header='content-disposition'), p.get_filename(), p['content-type'],\n"
        "          p.get_payload(decode=True).decode('latin-1'), sep='|')\n",
        logged);
    // Checked first, so that a failed script is reported as such and not as a wrong multipart
    // body.
    ASSERT_EQ(parts.status, 0) << "python3 peer failed: " << parts.out;
    // The fields are part name, file name, content type and content, in the order the script
    // prints them.
    EXPECT_EQ(parts.out, "KORGW1_L.0002|KORGW1_L.0002|DBfiles/KOR/GW1|course data\n");
}

TEST(ZdHttp, ResponseWithoutImplementationAnswersNeutrally)
{
    ZdHttpResponse r(0);
    EXPECT_EQ(r.statusCode(), 0);
    EXPECT_STREQ(r.bodyStr(), "");
    ZdHttpRequest req;
    ZdHttp http;
    // A request to a port nobody listens on: no response, and the log says why.
    EXPECT_EQ(http.SynchronousRequest("127.0.0.1", 1, false, req), nullptr);
    EXPECT_NE(std::string(http.lastLogText()), "");
}

} // namespace
