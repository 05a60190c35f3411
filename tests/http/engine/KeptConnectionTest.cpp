// What a kept connection may carry into the next request: nothing. Bytes
// beyond a declared body, a body where none may be, or an answer whose
// length cannot be trusted make the next request go out on a new connection,
// so a crafted leftover never answers it.
#include <gtest/gtest.h>

#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// The first answer on a connection carries a complete second response behind it, and the test then
// asks for another path on the same Engine. If the leftover were read, the body would be "forged"
// instead of "real b". The peer's connection count shows whether the old connection was dropped,
// and a last test shows that a sound answer keeps it.
const std::string kForged = sized("200 OK", "forged");

struct LeftoverCase {
    const char *name;
    const char *verb;
    // A std::string, since one case holds a NUL that would cut a C string short.
    std::string raw;
    bool ok;
    // Compared only when ok is true.
    int status;
    // Text the log must contain, or null for no such check.
    const char *error;
};

void PrintTo(const LeftoverCase &c, std::ostream *os) { *os << c.name; }

std::vector<LeftoverCase> leftoverCases()
{
    const std::string head = "HTTP/1.1 200 OK\r\n";
    // The first five answers are valid and succeed; only the bytes after them are surplus. For
    // HEAD, 204 and 304 even the first body byte is surplus. In the others the length is unusable:
    // with 5 and 11, a client that picked 5 would find the forged response next. The NUL is added
    // as a separate char because \0 followed by 1 in a literal would be read as one octal escape.
    return {
        {"ExcessAfterSizedBody", "GET", sized("200 OK", "hello") + kForged, true, 200, nullptr},
        {"BodyAfterHead", "HEAD", sized("200 OK", "hello") + kForged, true, 200, nullptr},
        {"BodyAfterNoContent", "GET", "HTTP/1.1 204 No Content\r\n\r\n" + kForged, true, 204, nullptr},
        {"BodyAfterNotModified", "GET", "HTTP/1.1 304 Not Modified\r\n\r\n" + kForged, true, 304, nullptr},
        {"ExcessAfterLastChunk", "GET", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" + kForged,
         true, 200, nullptr},
        {"TwoDifferentLengths", "GET", head + "Content-Length: 5\r\nContent-Length: 11\r\n\r\nhello" + kForged, false,
         0, "Invalid Content-Length in response header."},
        {"ListOfDifferentLengths", "GET", head + "Content-Length: 5, 11\r\n\r\nhello" + kForged, false, 0,
         "Invalid Content-Length in response header."},
        {"NegativeLength", "GET", head + "Content-Length: -1\r\n\r\nhello" + kForged, false, 0,
         "Invalid Content-Length in response header."},
        {"LengthWithLetters", "GET", head + "Content-Length: 5 bytes\r\n\r\nhello" + kForged, false, 0,
         "Invalid Content-Length in response header."},
        {"NulInLength", "GET", head + "Content-Length: 5" + '\0' + "1\r\n\r\nhello" + kForged, false, 0,
         "Response header contains a NUL byte."},
    };
}

class Leftover : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftover, NeverAnswersTheNextRequest)
{
    const LeftoverCase &c = GetParam();
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/a", {c.raw}}, {"/b", {sized("200 OK", "real b")}}}));
    Engine e;
    DataBuffer body;
    EXPECT_EQ(e.quick(c.verb, peer.url("/a"), body), c.ok) << e.logText();
    if (c.ok) {
        EXPECT_EQ(e.status(), c.status);
    }
    if (c.error) {
        EXPECT_NE(e.logText().find(c.error), std::string::npos) << e.logText();
    }
    // The same Engine is used, so its pool could still offer the first connection.
    ASSERT_TRUE(e.get(peer.url("/b"), body)) << e.logText();
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(text(body), "real b");
    // One connection for each request; a count of 1 would mean the first was reused.
    EXPECT_EQ(peer.connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, Leftover, ::testing::ValuesIn(leftoverCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeptConnection, EqualLengthsAreOneAndKeepTheConnection)
{
    ScriptedPeer peer;
    // Repeated lengths that agree, 5 and then "5, 5", count as a single 5. Nothing is left over,
    // so one connection serves both requests.
    ASSERT_TRUE(peer.start({{"/a", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5, 5\r\n\r\nhello"}},
                            {"/b", {sized("200 OK", "real b")}}}));
    Engine e;
    DataBuffer body;
    ASSERT_TRUE(e.get(peer.url("/a"), body)) << e.logText();
    EXPECT_EQ(text(body), "hello");
    ASSERT_TRUE(e.get(peer.url("/b"), body)) << e.logText();
    EXPECT_EQ(text(body), "real b");
    EXPECT_EQ(peer.connections(), 1);
}

} // namespace
