// Peers that never end a line or a head: the client gives up at the limit of
// each read with an error that names it, and holds about that much memory
// however fast the bytes keep coming.
#include <gtest/gtest.h>


#include "http/engine/HttpExchange.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/HeapWatch.h"

using namespace enginetest;

namespace {

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct EndlessCase {
    const char *name;
    std::string raw;   // the answer up to where it never ends
    std::string fill;  // then repeated without end
    uint64_t maxResponseSize;
    const char *error;
    uint32_t limit;
};

void PrintTo(const EndlessCase &c, std::ostream *os) { *os << c.name; }

const char *const kHeadError = "Response header is larger than its limit.";
const char *const kLineError = "Line of the chunked response is longer than its limit.";

std::vector<EndlessCase> endlessCases()
{
    const uint32_t head = HttpExchange::kMaxHeadBytes;
    const uint32_t line = HttpExchange::kMaxLineBytes;
    return {
        {"HeaderLine", "HTTP/1.1 200 OK\r\nX-Long: ", "a", 0, kHeadError, head},
        {"StatusLine", "HTTP/1.1 200 ", "O", 0, kHeadError, head},
        {"FieldsWithoutEnd", "HTTP/1.1 200 OK\r\n", "X-A: b\r\n", 0, kHeadError, head},
        {"HeadAboveMaxResponseSize", "HTTP/1.1 200 OK\r\nX-Long: ", "a", 1000, kHeadError, 1000},
        {"ChunkSizeLine", kChunkedHead, "0", 0, kLineError, line},
        {"ChunkExtension", kChunkedHead + "5;ext=", "x", 0, kLineError, line},
        {"TrailerLine", kChunkedHead + "5\r\nhello\r\n0\r\nX-T: ", "y", 0, kLineError, line},
        {"TrailerFieldsWithoutEnd", kChunkedHead + "5\r\nhello\r\n0\r\n", "X-T: y\r\n", 0,
         "Trailer of the chunked response is larger than its limit.", head},
    };
}

class Endless : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(Endless, StopsAtTheLimit)
{
    const EndlessCase &c = GetParam();
    ScriptedPeer peer;
    Route r{"/e", {c.raw}};
    r.endless = c.fill;
    ASSERT_TRUE(peer.start({r}));
    Engine e;
    e.control.MaxResponseSize = c.maxResponseSize;
    DataBuffer body;
    size_t grew = 0;
    {
        zdtest::HeapWatch heap;
        EXPECT_FALSE(e.get(peer.url("/e"), body));
        grew = heap.peakGrowth();
    }
    const std::string log = e.logText();
    EXPECT_NE(log.find(c.error), std::string::npos) << log;
    EXPECT_NE(log.find(std::to_string(c.limit)), std::string::npos) << "the limit is not named";
    // The read buffer, its copy back to the pending bytes and the log: a few times the limit.
    EXPECT_LT(grew, 3 * size_t(c.limit) + (256u << 10)) << "heap grew by " << grew;
    // The limit's own error, not a timeout, ended the read; the heap shows it kept no more.
    EXPECT_FALSE(e.sp.m_timedOut) << "read on past the limit";
}

INSTANTIATE_TEST_SUITE_P(Peers, Endless, ::testing::ValuesIn(endlessCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
