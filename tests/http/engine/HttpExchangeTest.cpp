// One exchange against the scripted peer: framing by length, chunks and
// close, interim answers, bodies that must not be read, broken heads and
// bodies, gzip by Content-Encoding only, keep-alive reuse and the JSON POST.
#include <gtest/gtest.h>


#include "compress/Gzip.h"
#include "http/engine/HttpConnection.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/Command.h"

using namespace enginetest;

namespace {

// framingCases calls this while the test parameters are being built, before any test body runs, so
// a googletest assertion in here would have no test to report to.
std::string gzipOf(const std::string &plain)
{
    DataBuffer in, out;
    in.append(plain.data(), static_cast<uint32_t>(plain.size()));
    LogNull log;
    Gzip::gzipData(in, 6, out, log, nullptr);
    return text(out);
}

// raw is sent as it stands, and then and split steer the peer. ok is the expected result of the
// call and status the expected code, where 0 means no valid status line was read. body is compared
// only when ok is true, so failing cases leave it empty.
struct FramingCase {
    const char *name;
    std::string raw;
    std::string then;
    int split;
    bool ok;
    int status;
    std::string body;
};

// Adds only the head. The caller writes the size lines, the last chunk and the closing blank line,
// which lets a case leave out or damage any of them.
std::string chunked(const std::string &chunks) { return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks; }

std::vector<FramingCase> framingCases()
{
    const std::string gz = gzipOf("decoded text");
    // The chunk sizes are hexadecimal: a and A both announce 10 bytes. 1000000000 is 2^36, whose
    // low 32 bits are all zero, so a size cut to 32 bits would pass for the last chunk. The cases
    // with "hold" keep the connection open and send nothing more, so a client that tried to read a
    // body for a 204, a 304 or the redirect would wait until it timed out. Failures after a valid
    // head still report status 200. Gzip bytes labelled only by Content-Type must come back
    // packed.
    return {
        {"Sized", sized("200 OK", "hello"), "keep", 0, true, 200, "hello"},
        {"NoReasonPhrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", "keep", 0, true, 200, "hello"},
        {"ChunkExtension", chunked("a;name=value\r\n0123456789\r\n0\r\n\r\n"), "keep", 0, true, 200, "0123456789"},
        {"ChunkExtensionAfterBlanks", chunked("A \t;x\r\n0123456789\r\n0 \r\n\r\n"), "keep", 0, true, 200,
         "0123456789"},
        {"ChunkTrailerDropped", chunked("5\r\nhello\r\n0\r\nX-Trailer: 1\r\nX-Other: two\r\n\r\n"), "keep", 0,
         true, 200, "hello"},
        {"ChunkTrailerSplit", chunked("5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n"), "keep", 1, true, 200, "hello"},
        {"ChunkTrailerCut", chunked("5\r\nhello\r\n0\r\nX-Trailer: 1\r\n"), "close", 0, false, 200, ""},
        {"ChunkSizeOverflow", chunked("1000000000\r\nx\r\n"), "keep", 0, false, 200, ""},
        {"UntilClose", "HTTP/1.1 200 OK\r\n\r\nall of it", "close", 0, true, 200, "all of it"},
        {"NoContentWithLength", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", "hold", 0, true, 204, ""},
        {"NotModifiedWithLength", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", "hold", 0, true, 304, ""},
        {"EarlyHintsFirst", "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" + sized("200 OK", "x"), "keep", 0,
         true, 200, "x"},
        {"UnsolicitedContinue", "HTTP/1.1 100 Continue\r\n\r\n" + sized("200 OK", "y"), "keep", 0, true, 200, "y"},
        {"BogusStatusLine", "HTTZ nonsense\r\n\r\n", "close", 0, false, 0, ""},
        {"HeadSplitAcrossReads", sized("200 OK", "split", "X-A: 1\r\n"), "keep", 1, true, 200, "split"},
        {"BodyCut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", "close", 0, false, 200, ""},
        {"BodyReset", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", "reset", 0, false, 200, ""},
        {"RedirectWithoutLength", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", "hold", 0, true, 302, ""},
        {"GzipByContentTypeOnly", sized("200 OK", gz, "Content-Type: application/gzip\r\n"), "keep", 0, true, 200, gz},
        {"GzipEncoded", sized("200 OK", gz, "Content-Encoding: gzip\r\n"), "keep", 0, true, 200, "decoded text"},
        {"XGzipEncoded", sized("200 OK", gz, "Content-Encoding: x-gzip\r\n"), "keep", 0, true, 200, "decoded text"},
    };
}

// Makes googletest print the case name; the raw answers hold line breaks and gzip bytes that would
// be unreadable in a failure message.
void PrintTo(const FramingCase &c, std::ostream *os) { *os << c.name; }

class Framing : public ::testing::TestWithParam<FramingCase> {};

// Plays one scripted answer to a plain GET and checks result, status and body against the case.
TEST_P(Framing, QuickGet)
{
    const FramingCase &c = GetParam();
    ScriptedPeer peer;
    Route r{"/f", {c.raw}};
    r.then = c.then;
    r.split = c.split;
    ASSERT_TRUE(peer.start({r}));
    Engine e;
    // Keeps the 302 case as the final answer instead of sending the client on to /x.
    e.control.FollowRedirects = 0;
    DataBuffer body;
    EXPECT_EQ(e.get(peer.url("/f"), body), c.ok) << e.logText();
    // Checked for failing cases as well: a bad answer has to be recognised from its bytes or from
    // the closed connection, not by running into the timeout.
    EXPECT_FALSE(e.sp.m_timedOut) << "waited for bytes that never come";
    EXPECT_EQ(e.status(), c.status);
    if (c.ok) {
        EXPECT_EQ(text(body), c.body);
    }
    // Ties status 0 to its cause, so that a failed connection cannot pass for a rejected status
    // line.
    if (c.status == 0) {
        EXPECT_NE(e.logText().find("Failed to set response header."), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, Framing, ::testing::ValuesIn(framingCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A chunk-size line must start with a hex digit: read as 0, the rest of the
// body would pass for trailer fields and the call succeed with nothing.
TEST(Exchange, ChunkSizeLineWithoutHexDigitFails)
{
    // The list covers signs, a 0x prefix, a leading blank, a letter beyond f and an empty line.
    // The last two begin with a valid digit and go wrong after it: blanks may follow the size, as
    // the case "A \t;x" in framingCases shows, but then only an extension or the end of the line.
    for (const char *line : {"-5", "+5", "0x5", "-0", " 5", "g", "", "5x", "5 6"}) {
        SCOPED_TRACE(std::string("chunk-size line [") + line + "]");
        ScriptedPeer peer;
        ASSERT_TRUE(peer.start({{"/c", {chunked(std::string(line) + "\r\nhello\r\n0\r\n\r\n")}}}));
        Engine e;
        DataBuffer body;
        EXPECT_FALSE(e.get(peer.url("/c"), body));
        EXPECT_EQ(body.getSize(), 0u);
        EXPECT_NE(e.logText().find("Invalid chunk size line in response."), std::string::npos) << e.logText();
        // The pool hands back the existing connection for the same host, port and TLS setting, so
        // this looks at the one the request used. It must be closed, because after a bad size line
        // nobody can tell where the next answer would begin.
        EXPECT_TRUE(e.pool.findAddHttpConn("127.0.0.1", peer.port(), false, false, e.control, e.client, e.log)
                        ->isClosed());
    }
}

// Trailer lines are field lines: one without a colon fails the body and
// closes the connection, as curl fails the transfer; a folded continuation
// after a field passes. A fold as the first line continues nothing: curl
// keeps it, we do not.
TEST(Exchange, TrailerLineThatIsNoFieldFails)
{
    // Each row gives our expected result and curl's separately, since they part on one row: the
    // fold that comes first. An empty field name before the colon is accepted by both.
    const struct {
        const char *trailer;
        bool ok, curlOk;
    } rows[] = {
        {"NoColon\r\n", false, false},
        {"X-A: 1\r\nNoColon\r\n", false, false},
        {"X-A: 1\r\n\tcontinued\r\n", true, true},
        {" folded\r\n", false, true},
        {"X-A: 1\r\n:empty name\r\n", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("trailer [") + row.trailer + "]");
        ScriptedPeer peer;
        ASSERT_TRUE(peer.start({{"/t", {chunked(std::string("5\r\nhello\r\n0\r\n") + row.trailer + "\r\n")}}}));
        Engine e;
        DataBuffer body;
        EXPECT_EQ(e.get(peer.url("/t"), body), row.ok) << e.logText();
        // Both sides are compared as booleans: the message must be in the log exactly when the row
        // is expected to fail.
        EXPECT_EQ(e.logText().find("A line of the chunked response's trailer is not a header field.") ==
                      std::string::npos,
                  row.ok)
            << e.logText();
        // A good trailer leaves the connection open for reuse; a bad one closes it.
        EXPECT_EQ(e.pool.findAddHttpConn("127.0.0.1", peer.port(), false, false, e.control, e.client, e.log)
                      ->isClosed(),
                  !row.ok);
        // Sends the same answer through the real curl, so the curlOk column is tested and not just
        // asserted. The ten-second limit stops a stuck transfer from hanging the test.
        const auto curl = zdtest::runCommand("curl -s -m 10 -o /dev/null " + zdtest::shellQuote(peer.url("/t")));
        // Separates a curl that could not be run from one that ran and failed; without this, rows
        // expecting a curl failure would pass on a machine without curl.
        ASSERT_NE(curl.status, -1) << "curl is needed (tools/setup-debian.sh)";
        EXPECT_EQ(curl.ok(), row.curlOk) << "curl exit code " << curl.status;
    }
}

// Twenty posts in a row must share one connection, which works only if each answer is read to its
// exact end.
TEST(Exchange, JsonPostRoadAndKeepAlive)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/api", {sized("200 OK", "{\"ok\":true}", "Content-Type: application/json\r\n")}}}));
    Engine e;
    for (int i = 0; i < 20; ++i) {
        DataBuffer body;
        ASSERT_TRUE(e.post(peer.port(), "/api", "{\"n\":" + std::to_string(i) + "}", body)) << e.logText();
        EXPECT_EQ(text(body), "{\"ok\":true}");
    }
    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 20u);
    EXPECT_EQ(loggedField(reqs[3], "method"), "POST");
    // The peer logs the body with its quotes escaped, so the text compared is {\"n\":3} with the
    // backslashes in it. Index 3 is the fourth request, sent with i equal to 3.
    EXPECT_EQ(loggedField(reqs[3], "body"), "{\\\"n\\\":3}");
    EXPECT_EQ(loggedHeader(reqs[3], "content-type"), "application/jsonrequest");
    EXPECT_EQ(peer.connections(), 1);
}

// The three requests to /c each need a connection of their own, as the answer closes it whatever
// the letter case of the value. The first request to /p opens the fourth, and the next two reuse
// it, so the total stays at 4.
TEST(Exchange, ConnectionCloseAndProxyConnectionClose)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/c", {sized("200 OK", "a", "Connection: CLOSE\r\n")}},
                            {"/p", {sized("200 OK", "b", "Proxy-Connection: close\r\n")}}}));
    Engine e;
    DataBuffer body;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.get(peer.url("/c"), body));
    EXPECT_EQ(peer.connections(), 3);
    // Without a proxy the Proxy-Connection field says nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.get(peer.url("/p"), body));
    EXPECT_EQ(peer.connections(), 4);
}

// The peer answers 417 from the header alone. The call still succeeds, since a complete answer was
// received, and the caller learns of the refusal from the status.
TEST(Exchange, ExpectContinueAnsweredAtOnceKeepsTheBody)
{
    ScriptedPeer peer;
    Route r{"/upload", {sized("417 Expectation Failed", "no")}};
    // The peer must not wait for the body, because the client is holding it back until it gets an
    // answer.
    r.readBody = false;
    ASSERT_TRUE(peer.start({r}));
    Engine e;
    e.requestFields = {{"Expect", "100-continue"}};
    DataBuffer body;
    ASSERT_TRUE(e.post(peer.port(), "/upload", "{\"big\":1}", body)) << e.logText();
    EXPECT_EQ(e.status(), 417);
    EXPECT_EQ(text(body), "no");
    EXPECT_EQ(loggedHeader(peer.requests()[0], "expect"), "100-continue");
    // The unsent body would be taken for the next request: the connection is closed.
    EXPECT_TRUE(e.pool.findAddHttpConn("127.0.0.1", peer.port(), false, false, e.control, e.client, e.log)->isClosed());
}

// A server that answers after the header alone and resets with the body
// unread: the send then fails, yet the answer that came first is the result.
// 16 MiB cannot sit in the socket buffers, so the send always meets the reset.
TEST(Exchange, AnswerBeforeAResetDuringTheBodyIsKept)
{
    // The answer is sent without reading the body, and the reset follows; the client must look for
    // an answer already received before it reports the failed send.
    ScriptedPeer peer;
    Route r{"/refuse", {sized("413 Content Too Large", "too large", "Connection: close\r\n")}};
    r.readBody = false;
    r.then = "reset";
    ASSERT_TRUE(peer.start({r}));
    Engine e;
    DataBuffer body;
    ASSERT_TRUE(e.post(peer.port(), "/refuse", std::string(16 << 20, 'x'), body)) << e.logText();
    EXPECT_EQ(e.status(), 413);
    EXPECT_EQ(text(body), "too large");
    EXPECT_TRUE(e.pool.findAddHttpConn("127.0.0.1", peer.port(), false, false, e.control, e.client, e.log)->isClosed());
}

// 2000 bytes arrive in three framings against a limit of 1500. The chunked answer uses two chunks
// of 3e8, which is 1000 bytes each: either one fits alone, so the limit has to be applied to the
// running total.
TEST(Exchange, MaxResponseSizeHoldsEveryFraming)
{
    ScriptedPeer peer;
    const std::string big(2000, 'z');
    Route close{"/close", {"HTTP/1.1 200 OK\r\n\r\n" + big}};
    close.then = "close";
    ASSERT_TRUE(peer.start({close,
                            {"/chunked", {chunked("3e8\r\n" + big.substr(0, 1000) + "\r\n3e8\r\n" + big.substr(0, 1000) +
                                                  "\r\n0\r\n\r\n")}},
                            {"/sized", {sized("200 OK", big)}}}));
    for (const char *path : {"/close", "/chunked", "/sized"}) {
        Engine e;
        e.control.MaxResponseSize = 1500;
        DataBuffer body;
        EXPECT_FALSE(e.get(peer.url(path), body)) << path;
        // A failed call may leave part of the body behind, but never more than the limit.
        EXPECT_LE(body.getSize(), 1500u) << path;
    }
}

TEST(Exchange, SecretsAreLoggedAsLengths)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/s", {sized("200 OK", "k", "Set-Cookie: sid=topsecretcookie\r\n")}}}));
    Engine e;
    // Verbose logging is the demanding case, since it puts the header fields into the log.
    e.log.m_verboseLogging = true;
    e.control.AuthToken.setFromUtf8("bearer-secret-token");
    DataBuffer body;
    ASSERT_TRUE(e.get(peer.url("/s"), body));
    // Shows that the token really went out in full; without this, its absence from the log would
    // prove nothing.
    EXPECT_EQ(loggedHeader(peer.requests()[0], "authorization"), "Bearer bearer-secret-token");
    const std::string log = e.logText();
    EXPECT_EQ(log.find("bearer-secret-token"), std::string::npos);
    EXPECT_EQ(log.find("topsecretcookie"), std::string::npos);
    // The length note must be there in place of the values, so a log that dropped the fields
    // altogether would fail too.
    EXPECT_NE(log.find("bytes]"), std::string::npos);
}

} // namespace
