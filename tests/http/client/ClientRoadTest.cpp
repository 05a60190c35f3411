// The application's road through the client against the scripted peer: the
// JSON post's exact header set, answers with error statuses and cut bodies,
// and downloads into new, existing and missing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/buffers/ClsBinData.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "json/ClsJsonObject.h"
#include "tests/http/client/ClientTestSupport.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

using clienttest::fileText;
using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::Route;
using enginetest::ScriptedPeer;
using enginetest::sized;

// Owns one client reference and wraps the two calls that most tests here repeat. The response from
// post belongs to the caller, who must release it, and is null when no complete answer arrived.
// Neither call passes a progress object.
struct Client {
    ClsHttp *http = ClsHttp::createNew();
    ~Client() { http->release(); }
    ClsHttpResponse *post(const std::string &url, const std::string &json)
    {
        XString u(url.c_str()), j(json.c_str());
        return http->PostJson(u, j, nullptr);
    }
    bool download(const std::string &url, const std::string &path)
    {
        XString u(url.c_str()), p(path.c_str());
        return http->Download(u, p, nullptr);
    }
};

// Checks the fields one by one in the peer's log. The loop changes AllowGzip, which affects what
// the client offers to accept and not how it sends: Content-Encoding is "identity" both times.
TEST(ClientRoad, PostJsonHeaderSet)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/path", {sized("200 OK", "{\"ok\":true}", "Content-Type: application/json\r\n")}}}));
    for (bool gzip : {true, false}) {
        Client c;
        c.http->settings().AllowGzip = gzip;
        ClsHttpResponse *r = c.post(peer.url("/path?a=1"), "{\"q\":\"\xC3\xA9\"}");
        ASSERT_NE(r, nullptr);
        XString body;
        r->BodyStr(body);
        EXPECT_STREQ(body.getUtf8(), "{\"ok\":true}");
        XString domain;
        // The response reports the host without the port, unlike the Host header checked below.
        r->get_Domain(domain);
        EXPECT_STREQ(domain.getUtf8(), "127.0.0.1");
        r->release();
        // Logged fields come back still escaped as in the JSON log, so the expected body below is
        // a raw string in which a quote appears as a backslash and a quote.
        const std::string req = peer.requests().back();
        EXPECT_EQ(loggedField(req, "method"), "POST");
        EXPECT_EQ(loggedField(req, "target"), "/path?a=1");
        EXPECT_EQ(loggedHeader(req, "host"), "127.0.0.1:" + std::to_string(peer.port()));
        EXPECT_EQ(loggedHeader(req, "accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_EQ(loggedHeader(req, "content-encoding"), "identity");
        // PostJson takes no type from the caller and sends this one; PostJson3 lets the caller
        // choose.
        EXPECT_EQ(loggedHeader(req, "content-type"), "application/jsonrequest");
        EXPECT_EQ(loggedHeader(req, "accept-encoding"), gzip ? "gzip" : "");
        // The peer logs the body's bytes as latin-1 in JSON: the UTF-8 bytes C3 A9.
        EXPECT_EQ(loggedField(req, "body"), R"({\"q\":\"\u00c3\u00a9\"})");
    }
    // A default "Host" field in any letter case replaces the automatic one.
    Client c;
    c.http->setDefaultHeader("HOST", "example.test");
    ClsHttpResponse *r = c.post(peer.url("/path"), "{}");
    ASSERT_NE(r, nullptr);
    r->release();
    EXPECT_EQ(loggedHeader(peer.requests().back(), "host"), "example.test");
}

TEST(ClientRoad, PostJsonStatusesAndCutBodies)
{
    ScriptedPeer peer;
    // The header promises 100 bytes, but 11 follow before the peer closes the connection, so the
    // client can tell the body is incomplete.
    Route cut{"/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":"}};
    cut.then = "close";
    ASSERT_TRUE(peer.start({{"/err", {sized("500 Internal Server Error", "boom")}}, cut}));
    Client c;
    ClsHttpResponse *r = c.post(peer.url("/err"), "{}");
    ASSERT_NE(r, nullptr);
    // An error status is a complete answer and yields an object; the cut body below yields null. A
    // caller must therefore handle both a null and a bad status.
    EXPECT_EQ(r->get_StatusCode(), 500);
    r->release();
    // A body cut off before its length is not a response.
    EXPECT_EQ(c.post(peer.url("/cut"), "{}"), nullptr);
    // A URL without a host has to fail with null as well.
    XString bad("http://");
    XString json("{}");
    EXPECT_EQ(c.http->PostJson(bad, json, nullptr), nullptr);
}

TEST(ClientRoad, DownloadOutcomes)
{
    zdtest::TempDir dir;
    const std::string payload(200000, 'x');
    // Five of 100 promised bytes arrive, so the download fails after data has already come in.
    Route cut{"/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"}};
    cut.then = "close";
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", payload)}},
                            {"/missing", {sized("404 Not Found", "no")}},
                            {"/moved", {sized("302 Found", "", "Location: /file\r\n")}},
                            cut}));
    const std::string target = dir.file("out.bin");
    struct Case {
        const char *path;
        bool follow, existing, ok;
        const char *after;  // file content afterwards ("<none>": no file)
    } cases[] = {
        {"/file", true, false, true, nullptr},
        {"/file", true, true, true, nullptr},
        {"/missing", true, false, false, "<none>"},
        {"/missing", true, true, false, "old"},
        {"/moved", false, false, false, "<none>"},
        {"/cut", true, true, false, "old"},
    };
    for (const auto &c : cases) {
        // The rows share one target path, so what an earlier row wrote must go first.
        std::filesystem::remove(target);
        if (c.existing)
            std::ofstream(target, std::ios::binary) << "old";
        Client client;
        // With redirects off, the 302 itself is the final answer and counts as a failed download.
        client.http->put_FollowRedirects(c.follow);
        EXPECT_EQ(client.download(peer.url(c.path), target), c.ok) << c.path;
        // The null test has to come first, since building a std::string from a null pointer is
        // undefined.
        if (!c.after)
            EXPECT_EQ(fileText(target), payload) << c.path;
        else if (std::string(c.after) == "<none>")
            EXPECT_FALSE(std::filesystem::exists(target)) << c.path;
        else
            EXPECT_EQ(fileText(target), c.after) << c.path;
    }
    Client client;
    // Missing parent directories are not created; the download fails instead.
    const std::string deep = dir.file("no/such/dir/out.bin");
    EXPECT_FALSE(client.download(peer.url("/file"), deep));
}

TEST(ClientRoad, UrlCredentialsLastOneRequest)
{
    zdtest::TempDir dir;
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/f", {sized("200 OK", "data")}}}));
    Client c;
    std::string url = peer.url("/f");
    url.insert(url.find("//") + 2, "user:pw@");
    ASSERT_TRUE(c.download(url, dir.file("f")));
    XString login, password;
    // The credentials came with the URL and must not stay in the client, where a later request to
    // another address would pick them up.
    c.http->get_Login(login);
    c.http->get_Password(password);
    EXPECT_STREQ(login.getUtf8(), "");
    EXPECT_STREQ(password.getUtf8(), "");
}

} // namespace

namespace {

TEST(ClientQuick, BodiesStatusesAndLastBody)
{
    const std::string big(70000, 'j');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/json", {sized("200 OK", big, "Content-Type: application/json\r\n")}},
                            {"/gone", {sized("404 Not Found", "<html>gone</html>", "Content-Type: text/html\r\n")}},
                            {"/bin", {sized("500 Oops", "\x01\x02", "Content-Type: application/octet-stream\r\n")}}}));
    // The caller receives the full 70000 bytes either way; the option decides just whether the
    // client keeps a copy of a successful body.
    for (bool keep : {false, true}) {
        Client c;
        c.http->put_KeepResponseBody(keep);
        XString url(peer.url("/json").c_str());
        DataBuffer out;
        EXPECT_TRUE(c.http->QuickGet(url, out, nullptr));
        EXPECT_EQ(out.getSize(), big.size());
        EXPECT_EQ(c.http->lastResponseBody().getSizeUtf8(), keep ? big.size() : 0u);
    }
    Client c;
    XString gone(peer.url("/gone").c_str()), text;
    // The 404 makes the call return false, but the body is still delivered, so a caller can show
    // the server's message. QuickGetObj reports the same answer as an object with its status.
    EXPECT_FALSE(c.http->QuickGetStr(gone, text, nullptr));
    EXPECT_STREQ(text.getUtf8(), "<html>gone</html>");
    XString gone2(peer.url("/gone").c_str());
    ClsHttpResponse *r = c.http->QuickGetObj(gone2, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_StatusCode(), 404);
    r->release();
    XString bin(peer.url("/bin").c_str());
    DataBuffer out;
    EXPECT_FALSE(c.http->QuickGet(bin, out, nullptr));
    // This client did not switch KeepResponseBody on, and the two bytes are remembered because the
    // request failed with status 500.
    EXPECT_EQ(c.http->lastResponseBody().getSizeUtf8(), 2u);
    EXPECT_TRUE(c.http->CloseAllConnections(nullptr));
    // Closing must also take the connections out of the pool, not merely shut them.
    EXPECT_EQ(c.http->pool().numConnections(), 0);
}

} // namespace

namespace {

TEST(ClientSynchronous, RequestObjectSentAsItIs)
{
    zdtest::TempDir dir;
    const std::string upload = dir.file("up.bin");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // request opens it for streaming.
    std::ofstream(upload, std::ios::binary) << std::string(10000, 'u');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/put/x", {sized("201 Created", "made")}}}));
    Client c;
    ClsHttpRequest *req = ClsHttpRequest::createNew();
    XString verb("PUT"), path("/put/x"), file(upload.c_str());
    req->put_Verb(verb);
    req->put_Path(path);
    ASSERT_TRUE(req->StreamBodyFromFile(file));
    // A single trailing slash after the domain is tolerated; the full URL tried further down is
    // not.
    XString domain("127.0.0.1/");
    ClsHttpResponse *r = c.http->SynchronousRequest(domain, peer.port(), false, *req, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_StatusCode(), 201);
    r->release();
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "PUT");
    // The file is streamed, so the comparison covers the whole 10000 bytes and not just the start.
    EXPECT_EQ(loggedField(logged, "body"), std::string(10000, 'u'));
    // The client's default header fields are not merged into a request object.
    EXPECT_EQ(loggedHeader(logged, "accept-language"), "");
    // The argument must be a bare domain because port and TLS are passed separately. A URL gives
    // null and a log entry saying so.
    XString url(peer.url("/put/x").c_str());
    EXPECT_EQ(c.http->SynchronousRequest(url, peer.port(), false, *req, nullptr), nullptr);
    XString text;
    c.http->get_LastLogText(text);
    EXPECT_NE(std::string(text.getUtf8()).find("should contain just the domain"), std::string::npos);
    // One request object serves both calls, so it is released after the second.
    req->release();
}

} // namespace

namespace {

TEST(ClientQuick, DownloadHashAgainstHashlib)
{
    // Multiples of 7 cut to one byte run through all 256 values before repeating, since 7 and 256
    // share no factor. NUL, newline and high bytes are thus in the hashed data; i = 37 gives 259,
    // stored as 3.
    std::string payload;
    for (int i = 0; i < 5000; ++i)
        payload += static_cast<char>(i * 7);
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/blob", {sized("200 OK", payload, "Content-Type: application/octet-stream\r\n")}}}));
    for (const char *name : {"sha1", "SHA-256", "sha384", "sha512", "md5"}) {
        std::string pyName(name);
        // hashlib knows the names without a dash and in lower case, so "SHA-256" becomes "sha256"
        // for Python, while the client gets the original spelling.
        pyName.erase(std::remove(pyName.begin(), pyName.end(), '-'), pyName.end());
        for (auto &ch : pyName)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto want = zdtest::runPython("import sys, hashlib; print(hashlib.new('" + pyName +
                                          "', sys.stdin.buffer.read()).hexdigest(), end='')",
                                      payload);
        ASSERT_TRUE(want.ok());
        Client c;
        XString url(peer.url("/blob").c_str()), alg(name), enc("hex"), out;
        EXPECT_TRUE(c.http->DownloadHash(url, alg, enc, out, nullptr)) << name;
        // Lower-cased to match hexdigest, so the test does not depend on the letter case the
        // client uses for hex.
        std::string got(out.getUtf8());
        for (auto &ch : got)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(got, want.out) << name;
    }
    // The request count is taken before the call with an unknown algorithm. It must not change,
    // which shows the name is checked before anything is sent.
    const size_t before = peer.requests().size();
    Client c;
    XString url(peer.url("/blob").c_str()), alg("sha-999"), enc("hex"), out;
    EXPECT_FALSE(c.http->DownloadHash(url, alg, enc, out, nullptr));
    EXPECT_EQ(peer.requests().size(), before);
}

// DownloadBd replaces the object's bytes with the body, byte for byte;
// DownloadSb decodes it from the charset named by the caller and appends it.
// An error status fails: the bytes are gone, the builder keeps its text.
TEST(ClientQuick, DownloadIntoBinaryDataAndBuilder)
{
    // The pattern repeats every 251 bytes, which does not divide the usual buffer sizes. A lost
    // block of 4096 bytes would shift the rest by 80 and be noticed.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(i % 251);
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/bin", {sized("200 OK", binary, "Content-Type: application/octet-stream\r\n")}},
                            {"/latin", {sized("200 OK", "caf\xE9", "Content-Type: text/plain\r\n")}},
                            {"/gone", {sized("410 Gone", "bye", "Content-Type: text/plain\r\n")}}}));
    Client c;
    ClsBinData *bd = ClsBinData::createNewCls();
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    ASSERT_TRUE(bd && sb);
    // The old bytes make the difference visible between replacing the content and appending to it.
    bd->data().append("old", 3);
    XString bin(peer.url("/bin").c_str()), gone(peer.url("/gone").c_str()), latin(peer.url("/latin").c_str());
    ASSERT_TRUE(c.http->DownloadBd(bin, *bd, nullptr));
    // Built from pointer and size because the body starts with a NUL byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bd->data().getData()), bd->data().getSize()), binary);
    EXPECT_FALSE(c.http->DownloadBd(gone, *bd, nullptr));
    EXPECT_EQ(c.http->get_LastStatus(), 410);

    sb->text().appendUtf8("pre-");
    // The /latin answer names no charset, so the caller's choice alone decides that E9 is read as
    // an accented e.
    XString charset("iso-8859-1");
    ASSERT_TRUE(c.http->DownloadSb(latin, charset, *sb, nullptr));
    EXPECT_STREQ(sb->text().getUtf8(), "pre-caf\xC3\xA9");
    EXPECT_FALSE(c.http->DownloadSb(gone, charset, *sb, nullptr));
    EXPECT_STREQ(sb->text().getUtf8(), "pre-caf\xC3\xA9");
    ClsBase::releaseIfValid(bd);
    ClsBase::releaseIfValid(sb);
}

TEST(ClientQuick, UrlVariablesAreEncoded)
{
    ScriptedPeer peer;
    // The route is the encoded path, so a hit proves that the blank in the value was sent as %20
    // in place of {$dir}.
    ASSERT_TRUE(peer.start({{"/a%20b/x", {sized("200 OK", "hit")}}}));
    Client c;
    XString name("dir"), value("a b"), url(peer.url("/{$dir}/x").c_str()), out;
    ASSERT_TRUE(c.http->SetUrlVar(name, value));
    EXPECT_TRUE(c.http->QuickGetStr(url, out, nullptr));
    EXPECT_STREQ(out.getUtf8(), "hit");
    c.http->ClearUrlVars();
    // Clearing must empty the table itself, or later URLs would still be expanded.
    EXPECT_FALSE(c.http->urlVars().containsKey("dir"));
}

} // namespace

namespace {

TEST(ClientRoad, HeadFormPostAndResume)
{
    zdtest::TempDir dir;
    ScriptedPeer peer;
    // A HEAD answer gives the length of a body that does not follow. The client must take 42 from
    // the header and return without waiting for those bytes.
    Route head{"/h", {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n"}};
    head.readBody = false;
    ASSERT_TRUE(peer.start({head, {"/form", {sized("200 OK", "posted")}}, {"/r", {sized("200 OK", "resumed")}}}));
    Client c;
    XString headUrl(peer.url("/h").c_str());
    ClsHttpResponse *r = c.http->GetHead(headUrl, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_ContentLength64(), 42);
    r->release();
    EXPECT_EQ(loggedField(peer.requests().back(), "method"), "HEAD");

    ClsHttpRequest *req = ClsHttpRequest::createNew();
    // The blank and the ampersand must be encoded, or the value would split into two fields when
    // parsed.
    req->addParam("name", "a b&c");
    XString formUrl(peer.url("/form?q=1").c_str());
    r = c.http->PostUrlEncoded(formUrl, *req, nullptr);
    ASSERT_NE(r, nullptr);
    r->release();
    req->release();
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedField(logged, "method"), "POST");
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/x-www-form-urlencoded");
    // Reads just the body, so finding q there shows that the URL's query was moved into the form.
    // Sorting keeps the field order out of the comparison, and print adds the final newline
    // expected below.
    auto parsed = zdtest::runPython("import sys, urllib.parse; print(sorted(urllib.parse.parse_qsl(sys.stdin.read())))",
                                    loggedField(logged, "body"));
    EXPECT_EQ(parsed.out, "[('name', 'a b&c'), ('q', '1')]\n");

    XString rUrl(peer.url("/r").c_str()), path(dir.file("resumed.txt").c_str());
    // No file exists yet at this path, so there is nothing to continue and the complete body must
    // be written.
    EXPECT_TRUE(c.http->ResumeDownload(rUrl, path, nullptr));
    EXPECT_EQ(fileText(dir.file("resumed.txt")), "resumed");
}

} // namespace

namespace {

TEST(ClientRoad, PostJson3QuickBuildersAndThrottle)
{
    const std::string big(30000, 'z');
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/j", {sized("200 OK", "{}", "Content-Type: application/json\r\n")}},
                            {"/big", {sized("200 OK", big, "Content-Type: text/plain\r\n")}},
                            {"/gone", {sized("410 Gone", "bye", "Content-Type: text/plain\r\n")}}}));
    Client c;
    ClsJsonObject *json = ClsJsonObject::createNewCls();
    XString doc("{\"a\":\"\xC3\xA9\",\"n\":[1,2]}");
    ASSERT_TRUE(json->Load(doc));
    XString url(peer.url("/j").c_str()), type("application/json");
    ClsHttpResponse *r = c.http->PostJson3(url, type, *json, nullptr);
    // The document can go as soon as the call returns; the response does not depend on it.
    json->release();
    ASSERT_NE(r, nullptr);
    r->release();
    const std::string logged = peer.requests().back();
    EXPECT_EQ(loggedHeader(logged, "content-type"), "application/json");
    // The document is written compactly with its members in order, and the accented letter goes
    // out as two UTF-8 bytes.
    EXPECT_EQ(loggedField(logged, "body"), R"({\"a\":\"\u00c3\u00a9\",\"n\":[1,2]})");

    struct Case {
        const char *path;
        bool ok;
        const char *text;
    } cases[] = {{"/j", true, "{}"}, {"/gone", false, "bye"}};
    for (const auto &k : cases) {
        // The old text must be replaced even by the 410 answer, which gives "bye" along with a
        // false result. DownloadSb behaves differently: it appends on success and leaves the
        // builder alone on an error status.
        XString u(peer.url(k.path).c_str()), sb("old");
        EXPECT_EQ(c.http->QuickGetSb(u, sb, nullptr), k.ok) << k.path;
        EXPECT_STREQ(sb.getUtf8(), k.text);
        XString u2(peer.url(k.path).c_str());
        DataBuffer bd;
        EXPECT_EQ(c.http->QuickGetBd(u2, bd, nullptr), k.ok) << k.path;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bd.getData()), bd.getSize()), k.text);
    }
    // The limit reaches the connection already in the pool.
    ASSERT_GT(c.http->pool().numConnections(), 0);
    c.http->setRecvThrottle(20000);
    EXPECT_EQ(c.http->getRecvThrottle(), 20000);
    // A steady clock cannot jump when the system time is changed, so the measured span is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    XString bigUrl(peer.url("/big").c_str()), text;
    EXPECT_TRUE(c.http->QuickGetStr(bigUrl, text, nullptr));
    EXPECT_EQ(text.getSizeUtf8(), big.size());
    // One connection for the whole test means that the throttled request reused the one opened
    // before the limit was set.
    EXPECT_EQ(peer.connections(), 1);
    // Read as bytes per second, a limit of 20000 stretches 30000 bytes to about 1.5 seconds. The
    // bound of 900 milliseconds leaves room for an initial burst and still fails if the limit is
    // ignored on a fast local connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

} // namespace
