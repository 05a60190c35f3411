// Inflating a buffer straight into the caller's buffer: the same outcome as
// through a sink (bytes, errors, limits), history that never reaches the
// caller's earlier bytes, the caller's capacity used as it is, and growth of
// owned, secure and borrowed buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompressTestSupport.h"
#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "core/platform/CpuFeatures.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"

using namespace ctest;

namespace {

const Bytes kPrior = {'P', 'R', 'I', 'O', 'R'};

struct Outcome {
    bool ok = false;
    Bytes out;
    RecordingLog log;
};

struct Stream {
    std::string name;
    Bytes data;
    bool zlib;
    bool deflate64;
    uint64_t maxOutput;
    Bytes expect = {}; // for a stream that decodes: what it decodes to
};

// inflateData, which decodes into the buffer itself, after what it holds.
Outcome intoBuffer(const Stream &s, const Bytes &prior)
{
    Outcome r;
    DataBuffer in, out;
    setBuffer(in, s.data);
    setBuffer(out, prior);
    r.ok = ZandrelDeflate::inflateData(s.zlib, in, out, s.deflate64, nullptr, 0, r.log, s.maxOutput);
    r.out = toBytes(out);
    return r;
}

// The same stream through a sink onto the same buffer content.
Outcome throughSink(const Stream &s, const Bytes &prior)
{
    Outcome r;
    DataBuffer out;
    setBuffer(out, prior);
    MemoryDataSource source;
    source.setSourceData(s.data.data(), static_cast<uint32_t>(s.data.size()));
    OutputDataBuffer sink(&out);
    r.ok = ZandrelDeflate::inflateFromSource(s.zlib, &source, &sink, s.deflate64, nullptr, 0, r.log, s.maxOutput);
    r.out = toBytes(out);
    return r;
}

Bytes rawDeflate(const Bytes &data, int level)
{
    auto items = unframe(runPython(std::string(kPythonFraming) + "import zlib\nc = zlib.compressobj(" +
                                       std::to_string(level) + R"PY(, zlib.DEFLATED, -15)
write_items([c.compress(read_items()[0]) + c.flush()])
)PY",
                                   frame({data})));
    return items.size() == 1 ? items[0] : Bytes();
}

// 65,536 bytes of history in stored blocks, then a Deflate64 match of
// 65,538 bytes at distance 65,536, which runs across window ends.
Bytes deflate64LongMatch(const Bytes &hist)
{
    BitStream b;
    b.bits(0, 1).bits(0, 2).alignedBytes({0xFF, 0xFF, 0x00, 0x00});
    b.alignedBytes(Bytes(hist.begin(), hist.begin() + 65535));
    b.bits(0, 1).bits(0, 2).alignedBytes({0x01, 0x00, 0xFE, 0xFF}).alignedBytes({hist[65535]});
    b.bits(1, 1).bits(1, 2).fixedLiteral(285).bits(0xFFFF, 16).fixedDistance(31).bits(0x3FFF, 14);
    return b.fixedLiteral(256).finish();
}

std::vector<Stream> streams()
{
    const Bytes text = textSample(300000), binary = binarySample(200000), zeros(3000000, 0);
    const Bytes z = pythonZlib(text, 6), raw = rawDeflate(binary, 9), bomb = pythonZlib(zeros, 9);
    const Bytes hist = randomBytes(65536, 5);
    Bytes far = hist;
    for (size_t i = 0; i < 65538; ++i)
        far.push_back(far[i]);
    std::vector<Stream> all = {
        {"zlib text", z, true, false, 0, text},
        {"raw binary", raw, false, false, 0, binary},
        {"empty zlib", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, true, false, 0},
        {"truncated", Bytes(raw.begin(), raw.begin() + static_cast<long>(raw.size() / 2)), false, false, 0},
        {"bad adler", concat({Bytes(z.begin(), z.end() - 1), {static_cast<uint8_t>(z.back() ^ 1)}}), true, false, 0},
        {"limit mid-window", bomb, true, false, 1000000},
        {"limit on a window end", bomb, true, false, 32768 * 5},
        {"limit just met", bomb, true, false, zeros.size(), zeros},
        {"deflate64 long match", deflate64LongMatch(hist), false, true, 0, far},
    };
    int i = 0;
    for (const Bytes &bad : bitFlipped(z, 40, 23))
        all.push_back({"bit flip " + std::to_string(i++), bad, true, false, 0});
    return all;
}

// Both ways give the same verdict, errors and bytes; the caller's bytes stay
// in front, and no more than the limit follows them.
void expectSameOutcome(const Stream &s)
{
    Outcome direct = intoBuffer(s, kPrior), sink = throughSink(s, kPrior);
    EXPECT_EQ(direct.ok, sink.ok) << s.name;
    EXPECT_EQ(direct.log.errors, sink.log.errors) << s.name;
    EXPECT_EQ(direct.log.data("decodeErrNum"), sink.log.data("decodeErrNum")) << s.name;
    ASSERT_GE(direct.out.size(), kPrior.size()) << s.name;
    EXPECT_TRUE(Bytes(direct.out.begin(), direct.out.begin() + 5) == kPrior) << s.name;
    EXPECT_TRUE(direct.out == sink.out) << s.name << ": " << direct.out.size() << " vs " << sink.out.size();
    if (s.maxOutput) {
        EXPECT_LE(direct.out.size(), kPrior.size() + s.maxOutput) << s.name;
    }
    if (!s.expect.empty()) {
        EXPECT_TRUE(direct.ok) << s.name << direct.log.all();
        EXPECT_TRUE(direct.out == concat({kPrior, s.expect})) << s.name;
    }
}

// Restores the processor features the kernels may use, however a test ends.
struct FeatureMask {
    explicit FeatureMask(uint32_t mask) : saved(zandrel::crypto::setCpuFeatureMask(mask)) {}
    ~FeatureMask() { zandrel::crypto::setCpuFeatureMask(saved); }
    uint32_t saved;
};

// With the detected features and with the portable decoding loop.
TEST(InflateIntoBuffer, SameOutcomeAsThroughASink)
{
    const std::vector<Stream> all = streams();
    for (uint32_t mask : {~0u, 0u}) {
        FeatureMask features(mask);
        SCOPED_TRACE(mask ? "detected features" : "portable");
        for (const Stream &s : all)
            expectSameOutcome(s);
    }
}

// 'a', then length 3 at the distance symbol's distance, then tail literals:
// with 40 of them the fast loop takes the match, without them the last steps.
Bytes oneMatch(int distanceSymbol, int tail)
{
    BitStream b;
    b.bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(257).fixedDistance(distanceSymbol);
    for (int i = 0; i < tail; ++i)
        b.fixedLiteral('b');
    return b.fixedLiteral(256).finish();
}

TEST(InflateIntoBuffer, MatchesNeverReachTheCallersBytes)
{
    for (int tail : {0, 40}) {
        // Distance 2 after one byte: the caller's bytes lie right before the
        // output, but they are not this stream's history.
        Outcome r = intoBuffer({"too far", oneMatch(1, tail), false, false, 0}, kPrior);
        EXPECT_FALSE(r.ok) << tail;
        EXPECT_EQ(r.log.data("decodeErrNum"), "9") << tail;
        EXPECT_TRUE(r.out == kPrior) << tail;
        // Distance 1 reaches exactly the stream's first byte.
        Outcome ok = intoBuffer({"near", oneMatch(0, tail), false, false, 0}, kPrior);
        ASSERT_TRUE(ok.ok) << tail << ok.log.all();
        EXPECT_TRUE(ok.out == concat({kPrior, Bytes(4, 'a'), Bytes(static_cast<size_t>(tail), 'b')})) << tail;
    }
}

struct Room {
    const char *name;
    uint32_t capacity; // room after the prior bytes, as a share of the output in 1/4
    bool secure;
};

// A window straddling the caller's room (not a multiple of the window size)
// grows mid-window; a secure buffer is reallocated by copying its content.
TEST(InflateIntoBuffer, CapacityIsUsedAsItIsThenGrown)
{
    const Bytes text = textSample(100003);
    const Bytes raw = rawDeflate(text, 6);
    const Room rooms[] = {
        {"none", 0, false}, {"a quarter", 1, false}, {"a quarter, secure", 1, true},
        {"exact", 4, false}, {"exact, secure", 4, true}, {"more", 6, false},
    };
    for (const Room &room : rooms) {
        DataBuffer in, out;
        setBuffer(in, raw);
        out.setSecure(room.secure);
        setBuffer(out, kPrior);
        const uint32_t want = static_cast<uint32_t>(kPrior.size() + text.size() * room.capacity / 4);
        ASSERT_TRUE(out.ensureBuffer(want));
        const unsigned char *block = out.getData();
        const uint32_t capacity = out.getCapacity();
        RecordingLog log;
        ASSERT_TRUE(ZandrelDeflate::inflateData(false, in, out, false, nullptr, 0, log)) << room.name << log.all();
        EXPECT_TRUE(toBytes(out) == concat({kPrior, text})) << room.name;
        if (room.capacity >= 4) {
            EXPECT_EQ(out.getCapacity(), capacity) << room.name;
            EXPECT_EQ(out.getData(), block) << room.name;
        }
    }
}

TEST(InflateIntoBuffer, BorrowedBufferIsCopiedNotWritten)
{
    const Bytes text = textSample(70000);
    DataBuffer in, out;
    setBuffer(in, pythonZlib(text, 6));
    Bytes borrowed = kPrior;
    ASSERT_TRUE(out.borrowData(borrowed.data(), static_cast<uint32_t>(borrowed.size())));
    RecordingLog log;
    ASSERT_TRUE(ZandrelDeflate::inflateData(true, in, out, false, nullptr, 0, log)) << log.all();
    EXPECT_FALSE(out.isBorrowed());
    EXPECT_TRUE(toBytes(out) == concat({kPrior, text}));
    EXPECT_TRUE(borrowed == kPrior);
}

} // namespace
