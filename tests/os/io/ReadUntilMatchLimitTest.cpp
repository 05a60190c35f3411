// A read up to a match holds at most its caller's limit: the source is asked
// for no more than the room left, a source that brings more still cannot push
// the result past the limit, and what came stays pending after a failure.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "os/io/IoParams.h"
#include "os/io/ReadUntilMatchSrc.h"
#include "tests/os/RecordingLog.h"

namespace {

// Delivers its script, then 'x' without end; piece > 0 ignores the room asked for.
class EndlessSource : public ReadUntilMatchSrc {
public:
    DataBufferView *getPendingBuffer() override { return &view; }
    bool receiveMoreBytes(DataBuffer &out, uint32_t maxBytes, uint32_t, _zdIoParams &, LogBase &) override
    {
        const uint32_t n = piece ? piece : maxBytes;
        std::string bytes = script.substr(0, n);
        script.erase(0, bytes.size());
        bytes.resize(n, 'x');
        out.append(bytes.data(), n);
        delivered += n;
        return true;
    }
    bool isSourceConnected(LogBase &) override { return true; }

    DataBufferView view;
    std::string script;
    uint32_t piece = 0;
    uint64_t delivered = 0;
};

struct LimitCase {
    const char *name;
    std::string pending;
    std::string script;
    uint32_t piece;
    bool ok;
    uint32_t outSize;
    uint64_t delivered;
    uint32_t pendingAfter;
};

TEST(ReadUntilMatch, HoldsNoMoreThanTheLimit)
{
    constexpr uint32_t kLimit = 1000;
    const std::string line998 = std::string(998, 'a') + "\r\n";
    const std::string line999 = std::string(999, 'a') + "\r\n";
    const LimitCase cases[] = {
        {"EndlessInRoomAskedFor", "", "", 0, false, 0, kLimit, kLimit},
        {"EndlessInLargerPieces", "", "", 300, false, 0, 1200, 1200},
        {"MatchEndsAtTheLimit", "", line998, 0, true, kLimit, kLimit, 0},
        {"MatchEndsPastTheLimit", "", line999, 0, false, 0, kLimit, kLimit},
        {"MatchInsideALargePiece", "", std::string(250, 'a') + "\r\n", 300, true, 252, 300, 48},
        {"PendingPastTheLimit", std::string(1200, 'a'), "", 0, false, 0, 0, 1200},
        {"PendingMatchPastTheLimit", line999 + "b", "", 0, false, 0, 0, 1002},
        {"PendingMatchWithin", "ab\r\ncd", "", 0, true, 4, 0, 2},
    };
    for (const auto &c : cases) {
        EndlessSource src;
        src.view.append(c.pending.data(), uint32_t(c.pending.size()));
        src.script = c.script;
        src.piece = c.piece;
        RecordingLog log;
        _zdIoParams params;
        DataBuffer out;
        EXPECT_EQ(ReadUntilMatchSrc::readUntilMatch(src, reinterpret_cast<const unsigned char *>("\r\n"), 2, nullptr,
                                                    0, out, kLimit, 256, 0, params, log),
                  c.ok)
            << c.name;
        EXPECT_EQ(out.getSize(), c.outSize) << c.name;
        EXPECT_EQ(src.delivered, c.delivered) << c.name;
        EXPECT_EQ(src.view.getViewSize(), c.pendingAfter) << c.name;
        EXPECT_EQ(params.m_readLimitReached, !c.ok) << c.name;
        if (!c.ok) {
            EXPECT_TRUE(log.hasError("Reached the read limit before the match.")) << c.name;
        }
    }
}

} // namespace
