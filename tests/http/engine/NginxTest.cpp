// The application's roads against nginx: one kept-alive connection for a
// hundred requests, gzip, a 200 to a Range, Basic on request, an early 413
// and a connection the server dropped after its keep-alive time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

// This class starts nginx through a helper script, fills its document root and observes it from
// outside, by its access log and the kernel's socket table. A test calls start() first, since
// url() and port() need the running server's port, then adds files and sends requests through an
// Engine. The two waiting methods poll with a deadline, because the server logs and closes at its
// own pace.
class Nginx {
public:
    bool start()
    {
        // A missing server gives false, which START_NGINX turns into a failure that names the
        // package.
        if (!std::filesystem::exists("/usr/sbin/nginx"))
            return false;
        std::filesystem::create_directories(m_fx.path("w/htdocs"));
        return m_fx.start("nginx_peer.py", "serve", {m_fx.path("w"), "60"});
    }
    void put(const std::string &name, const std::string &content)
    {
        const std::string path = m_fx.path("w/htdocs/" + name);
        // Names may hold directories, as gz/t.txt does; the parents are made here. The stream
        // closes with its statement, so the file is complete before a request asks for it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_fx.port()) + path; }
    int port() const { return m_fx.port(); }
    // Requests per connection serial, from the access log. nginx writes a
    // request's line after its response has gone out, so this waits (10 s at
    // most) until the log holds as many whole lines as requests were made.
    std::map<std::string, int> connections(int requests) const
    {
        std::map<std::string, int> out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // The whole log is read again on each pass, so the counts start from nothing.
            out.clear();
            int lines = 0;
            std::ifstream in(m_fx.path("w/access.log"), std::ios::binary);
            const std::string log((std::istreambuf_iterator<char>(in)), {});
            // Only text that ends in a newline is counted, so a half-written last line waits for
            // the next pass. The key is what precedes the first space: two lines that start with 7
            // give an entry 7 with count 2.
            for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
                ++out[log.substr(start, log.find(' ', start) - start)];
            // On a timeout the incomplete counts are returned, and the caller's own checks fail on
            // them.
            if (lines >= requests || std::chrono::steady_clock::now() > until)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Waits (10 s at most) until nginx has closed its side of our connection
    // to it: the kernel then shows that socket in CLOSE_WAIT.
    bool closedByServer() const
    {
        char remote[16];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", unsigned(m_fx.port()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream tcp("/proc/net/tcp");
            std::string line;
            // The first line holds column titles.
            std::getline(tcp, line);
            while (std::getline(tcp, line)) {
                std::istringstream fields(line);
                std::string slot, local, peer, state;
                fields >> slot >> local >> peer >> state;
                // Matching the remote column picks the client's socket; the server's end has this
                // address as its local one. 08 is the code for CLOSE_WAIT.
                if (peer == remote && state == "08")
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    authtest::BackgroundFixture m_fx;
};

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pattern(size_t n)
{
    std::string s;
    // Numbered lines make a lost, repeated or misplaced block visible. The last line is cut so
    // that the size is exactly n, and the same n gives the same text again.
    for (size_t i = 0; s.size() < n; ++i)
        s += "line " + std::to_string(i) + " of the test file\n";
    s.resize(n);
    return s;
}

// A macro, because a failed ASSERT returns only from the function it stands in; inside a helper,
// the test would carry on without a server.
#define START_NGINX(n) ASSERT_TRUE((n).start()) << "nginx-light is needed (tools/setup-debian.sh)"

TEST(Nginx, HundredRequestsOnOneKeptAliveConnection)
{
    Nginx n;
    START_NGINX(n);
    n.put("a.txt", pattern(1024));
    Engine e;
    for (int i = 0; i < 50; ++i) {
        DataBuffer body;
        ASSERT_TRUE(e.get(n.url("/a.txt"), body)) << e.logText();
        ASSERT_EQ(text(body), pattern(1024));
        ASSERT_TRUE(e.post(n.port(), "/api", "{\"i\":1}", body)) << e.logText();
        ASSERT_EQ(text(body), "{\"ok\":true}");
    }
    // 50 rounds of one GET and one POST make 100 lines, all under one serial.
    const auto conns = n.connections(100);
    ASSERT_EQ(conns.size(), 1u);
    EXPECT_EQ(conns.begin()->second, 100);
}

TEST(Nginx, GzipDecodedInMemoryAndInTheDownloadedFile)
{
    Nginx n;
    START_NGINX(n);
    n.put("gz/t.txt", pattern(50000));
    Engine e;
    DataBuffer body;
    ASSERT_TRUE(e.get(n.url("/gz/t.txt"), body));
    // Shows that the transfer really was compressed; otherwise the comparison below would pass
    // without any decoding.
    EXPECT_EQ(e.result.response.hasFieldWithValue("Content-Encoding", "gzip"), true);
    EXPECT_EQ(text(body), pattern(50000));
    zdtest::TempDir dir;
    int64_t added = 0;
    ASSERT_TRUE(e.download(n.url("/gz/t.txt"), dir.file("t.txt"), false, false, added));
    EXPECT_EQ(readAll(dir.file("t.txt")), pattern(50000));
}

TEST(Nginx, ResumeAgainstRangesAndAServerThatIgnoresThem)
{
    Nginx n;
    START_NGINX(n);
    const std::string full = pattern(300000);
    n.put("f.bin", full);
    n.put("norange/f.bin", full);
    zdtest::TempDir dir;
    for (const char *path : {"/f.bin", "/norange/f.bin"}) {
        const std::string target = dir.file("f.bin");
        // Opening truncates, so both rounds start from the same 1000 bytes.
        std::ofstream(target, std::ios::binary) << full.substr(0, 1000);
        Engine e;
        int64_t added = 0;
        ASSERT_TRUE(e.download(n.url(path), target, false, true, added)) << path << e.logText();
        EXPECT_EQ(e.status(), std::string(path) == "/f.bin" ? 206 : 200);
        // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes.
        EXPECT_TRUE(readAll(target) == full) << path;
        // Both rounds report 299000. With the 200 the server sends the whole file, but the 1000
        // bytes already on disk are not counted as added.
        EXPECT_EQ(added, static_cast<int64_t>(full.size() - 1000)) << path;
    }
}

TEST(Nginx, BasicOnlyWhenAsked)
{
    Nginx n;
    START_NGINX(n);
    n.put("basic/x.txt", "protected");
    Engine e;
    e.control.Login.setFromUtf8("user");
    e.control.Password.setFromUtf8("secret");
    DataBuffer body;
    // The 401 is returned as a normal answer although a login is set; naming the method below is
    // what gets the credentials sent.
    ASSERT_TRUE(e.get(n.url("/basic/x.txt"), body));
    EXPECT_EQ(e.status(), 401);
    e.control.AuthMethod.setString("basic");
    ASSERT_TRUE(e.get(n.url("/basic/x.txt"), body));
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(text(body), "protected");
}

TEST(Nginx, EarlyAnswerToALargeBody)
{
    Nginx n;
    START_NGINX(n);
    Engine e;
    DataBuffer body;
    // The server may answer and close while the body is still being sent, so either outcome is
    // accepted and the status is checked only on success.
    const bool ok = e.post(n.port(), "/big", std::string(200000, 'x'), body);
    if (ok) {
        EXPECT_EQ(e.status(), 413);
    }
    // Whatever the send saw, the next call works on a fresh connection.
    ASSERT_TRUE(e.post(n.port(), "/api", "{}", body)) << e.logText();
    EXPECT_EQ(text(body), "{\"ok\":true}");
}

TEST(Nginx, ConnectionDroppedAfterKeepAliveTimeIsReplaced)
{
    Nginx n;
    START_NGINX(n);
    n.put("short/a.txt", "short lived");
    Engine e;
    DataBuffer body;
    ASSERT_TRUE(e.get(n.url("/short/a.txt"), body));
    // Without this wait the second request could find the old connection still open, and the
    // replacement would not be tested.
    ASSERT_TRUE(n.closedByServer()) << "nginx kept the connection past its keep-alive time";
    ASSERT_TRUE(e.get(n.url("/short/a.txt"), body)) << e.logText();
    EXPECT_EQ(text(body), "short lived");
    // Two serials for two requests: the second went out on a connection of its own.
    EXPECT_EQ(n.connections(2).size(), 2u);
}

} // namespace
