// Inflate: hand-made streams for the decoder's states and limits, and the
// streams of python's zlib (every level and strategy) fed whole and byte by byte.
#include <gtest/gtest.h>


#include "CompressTestSupport.h"
#include "compress/InflateState.h"
#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"

using namespace ctest;

namespace {

// ok is the decoder's own verdict. done and leftover are filled by inflatePieces alone, so after
// inflateWhole they keep their defaults and mean nothing. out holds what reached the sink even
// when ok is false, which the corrupt-checksum and output-limit tests depend on.
struct Result {
    bool ok = false;
    bool done = false;
    int32_t leftover = 0;
    Bytes out;
    RecordingLog log;
};

enum class Kind { Raw, Zlib, Deflate64 };

// Feeds the stream to one decoder in pieces of the given size (0: whole).
Result inflatePieces(const Bytes &in, Kind kind, size_t piece = 0)
{
    Result r;
    InflateState st;
    // Deflate64 takes both setters: raw framing first, as its streams here carry no zlib header or
    // trailer, then the larger length and distance ranges.
    if (kind != Kind::Zlib)
        st.setRawDeflate();
    if (kind == Kind::Deflate64)
        st.setDeflate64();
    DataBuffer out;
    OutputDataBuffer sink(&out);
    r.ok = true;
    size_t step = piece ? piece : (in.empty() ? 1 : in.size());
    // The pos == 0 clause lets an empty input reach the decoder once, with n = 0, instead of
    // skipping the loop. A failed call ends the feeding, so the log holds the first failure.
    for (size_t pos = 0; r.ok && (pos < in.size() || pos == 0); pos += step) {
        // The last piece may be short: 10 bytes in steps of 4 go in as 4, 4 and 2.
        size_t n = std::min(step, in.size() - pos);
        r.ok = st.inflateBlock(in.data() + pos, static_cast<int32_t>(n), &r.leftover, &sink, nullptr, r.log);
        if (in.empty())
            break;
    }
    r.done = st.isDone();
    r.out = toBytes(out);
    return r;
}

// Goes through the buffer-to-buffer entry point rather than driving InflateState directly, so
// header, checksum and end-of-data handling are tested as a caller meets them. A maxOutput of 0
// sets no limit, as the large-output tests show.
Result inflateWhole(const Bytes &in, bool zlib, uint64_t maxOutput = 0)
{
    Result r;
    DataBuffer src, out;
    setBuffer(src, in);
    r.ok = ZandrelDeflate::inflateData(zlib, src, out, false, nullptr, 0, r.log, maxOutput);
    r.out = toBytes(out);
    return r;
}

// Builds a single final block with the fixed Huffman code: final flag 1, block type 1 in two bits,
// the symbols, then 256 as the end of block. The arguments are raw symbols and not just bytes, so
// a test can pass 286 or 287.
Bytes fixedBlock(std::initializer_list<int> literals)
{
    BitStream b;
    b.bits(1, 1).bits(1, 2);
    for (int s : literals)
        b.fixedLiteral(s);
    return b.fixedLiteral(256).finish();
}

TEST(Inflate, EmptyStoredFinalBlockAndLeftover)
{
    // 0x01 is the final flag with block type 0 (stored); then come the length 0x0000 and its
    // complement 0xFFFF. The block ends there, so 0x55 is the one byte left over.
    Result withExtra = inflatePieces({0x01, 0x00, 0x00, 0xFF, 0xFF, 0x55}, Kind::Raw);
    EXPECT_TRUE(withExtra.ok);
    EXPECT_TRUE(withExtra.out.empty());
    EXPECT_TRUE(withExtra.done);
    EXPECT_EQ(withExtra.leftover, 1);
    // The end of the final block needs no further bits, so the stream counts
    // as complete even when the input ends right there.
    Result exact = inflatePieces({0x01, 0x00, 0x00, 0xFF, 0xFF}, Kind::Raw);
    EXPECT_TRUE(exact.ok);
    EXPECT_TRUE(exact.done);
    EXPECT_EQ(exact.leftover, 0);
}

TEST(Inflate, EmptyZlibStreamPassesAdlerCheck)
{
    // After the header 78 9C, the bytes 03 00 hold a final fixed block with nothing but the seven
    // zero bits of symbol 256. The Adler-32 of no data is 1, stored high byte first as 00 00 00
    // 01.
    Result r = inflateWhole({0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, true);
    EXPECT_TRUE(r.ok) << r.log.all();
    EXPECT_TRUE(r.out.empty());
}

TEST(Inflate, MalformedHeadersAndBlocksAreDecodeErrors)
{
    // A zlib header read as a 16-bit number must be a multiple of 31: 0x789C is, 0x789D leaves 1.
    // 0x8898 and 0x78BB pass that check, so they test the 64K window size and the dictionary bit
    // (0x20) themselves. In the stored block, length 5 needs the complement 0xFFFA but has 0xFEFA,
    // a single wrong bit. 0x07 is the final flag plus the reserved type 3.
    struct Case {
        const char *name;
        Bytes stream;
        bool zlib;
        const char *errNum;
    } cases[] = {
        {"zlib check", {0x78, 0x9D, 0x03, 0x00}, true, "1"},
        {"method 9", {0x79, 0x9B, 0x03, 0x00}, true, "1"},
        {"window above 32K", {0x88, 0x98, 0x03, 0x00}, true, "1"},
        {"preset dictionary", {0x78, 0xBB, 0x03, 0x00}, true, "1"},
        {"stored length check", {0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5}, false, "7"},
        {"block type 3", {0x07, 0x00}, false, "10"},
    };
    for (const Case &c : cases) {
        Result r = inflateWhole(c.stream, c.zlib);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.log.data("decodeErrNum"), c.errNum) << c.name;
        EXPECT_TRUE(r.log.hasError("inflate decode error.")) << c.name;
    }
}

TEST(Inflate, OverlappingMatchRepeatsByte)
{
    // 'a', then length 258 (symbol 285) at distance 1.
    Bytes s = BitStream().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(285).fixedDistance(0)
                  .fixedLiteral(256).finish();
    // The match is far longer than its distance, so the copy has to read bytes it has just
    // written; a block copy of old history would not do. One literal plus 258 copies gives 259
    // bytes.
    Result r = inflateWhole(s, false);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_EQ(r.out, Bytes(259, 'a'));
}

TEST(Inflate, LiteralSymbols286And287CarryNothing)
{
    // The fixed code has bit patterns for 286 and 287, but deflate gives them no length. This
    // decoder passes over them without output and without an error, so only the two real literals
    // remain.
    Result r = inflateWhole(fixedBlock({'x', 286, 287, 'y'}), false);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_EQ(r.out, Bytes({'x', 'y'}));
}

TEST(Inflate, DistanceBeforeFirstByteIsRejected)
{
    // 'a', then length 3 at distance 2: one byte of history only.
    Bytes s = BitStream().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(257).fixedDistance(1)
                  .fixedLiteral(256).finish();
    // Distance symbols count from distance 1, so symbol 1 means two bytes back while only one byte
    // has been written. Accepting it would copy window contents that the stream never produced.
    Result r = inflateWhole(s, false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.log.hasError("invalid distance too far back"));
    EXPECT_EQ(r.log.data("decodeErrNum"), "9");
}

// A dynamic block whose code lengths start with code 16 (repeat the
// previous length, which is 0 at the start) and whose last repeat may
// overrun the lengths; it decodes to "AA".
Bytes dynamicBlock(bool overrunLastRepeat)
{
    BitStream b;
    // Final flag, block type 2, then the three counts less their bases: 0 + 257 literal/length
    // codes, 0 + 1 distance code and 14 + 4 code-length codes. The lengths that follow must
    // therefore fill 258 places.
    b.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(14, 4);
    // Code-length code: 18 -> "0", 1 -> "10", 16 -> "11".
    const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    // The order is fixed by the deflate format, and only 15 is left off its end. Lengths 1, 2 and
    // 2 use up the code space exactly (1/2 + 1/4 + 1/4), so the code is complete.
    for (int sym : order)
        b.bits(sym == 16 ? 2 : sym == 18 ? 1 : sym == 1 ? 2 : 0, 3);
    // Huffman codes go in through code() and their extra bits through bits(), since deflate packs
    // the two in opposite bit orders. Symbol 16 repeats 3 times plus its extra value, here 3 + 3 =
    // 6.
    b.code(3, 2).bits(3, 2);    // 16: six zeros (0..5)
    // Symbol 18 stands for 11 zeros plus its seven extra bits: 48 gives 59, 127 gives 138 and 41
    // gives 52.
    b.code(0, 1).bits(48, 7);   // 18: 59 zeros (6..64)
    b.code(2, 2);               // 'A' (65) length 1
    b.code(0, 1).bits(127, 7);  // 18: 138 zeros (66..203)
    b.code(0, 1).bits(41, 7);   // 18: 52 zeros (204..255)
    b.code(2, 2);               // end of block length 1
    // 257 of the 258 lengths are set by now. The overrunning repeat leaves the distance code
    // empty, which does no harm because the data below has no match.
    if (overrunLastRepeat)
        b.code(0, 1).bits(0, 7); // 18: 11 zeros, but only one length is left
    else
        b.code(2, 2);            // the one distance code, length 1
    // Two codes of length 1 are handed out in symbol order, so 'A' is "0" and end of block is "1":
    // the data reads 'A', 'A', end.
    b.code(0, 1).code(0, 1).code(1, 1);
    return b.finish();
}

TEST(Inflate, DynamicHeaderRepeatsAndOverrun)
{
    for (bool overrun : {false, true}) {
        Result r = inflateWhole(dynamicBlock(overrun), false);
        EXPECT_TRUE(r.ok) << overrun << r.log.all();
        EXPECT_EQ(r.out, Bytes({'A', 'A'}));
    }
}

TEST(Inflate, UnusableCodeSetsAreRejected)
{
    // Over-subscribed code-length code: three codes of length 1.
    BitStream over;
    over.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
    // A count field of 0 means four code lengths, for symbols 16, 17, 18 and 0. Only two codes of
    // length 1 can exist, so the third has no place.
    over.bits(1, 3).bits(1, 3).bits(1, 3).bits(0, 3);
    Result r = inflateWhole(over.finish(), false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log.data("decodeErrNum"), "11");
}

TEST(Inflate, OutputLongerThanWindowArrivesInOrder)
{
    // 200,000 bytes are more than six times the 32K window, so the window is reused repeatedly and
    // each part must reach the sink before it is overwritten.
    Bytes data = textSample(200000);
    Result r = inflateWhole(pythonZlib(data, 9), true);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_EQ(r.out, data);
}

TEST(Inflate, MatchEndingAtTheWindowEndWrapsTheWindow)
{
    // History up to 258 bytes short of the window, a 258-byte match that
    // fills it exactly, then a literal and a stored block: enough input
    // behind the match for the fast decoding loop to take it.
    Bytes hist = randomBytes(32768 - 258, 8);
    Bytes tail = randomBytes(40, 9);
    BitStream b;
    b.bits(0, 1).bits(0, 2);
    // The stored length is 32,510 (0x7EFE), written low byte first as FE 7E, followed by its
    // complement 01 81.
    b.alignedBytes({static_cast<uint8_t>(hist.size()), static_cast<uint8_t>(hist.size() >> 8),
                    static_cast<uint8_t>(~hist.size()), static_cast<uint8_t>(~hist.size() >> 8)});
    b.alignedBytes(hist);
    // The match at distance 1 repeats the last history byte 258 times, up to byte 32,768. 'z' is
    // then the first byte to land at the start of the window again, and shows whether the position
    // wrapped.
    b.bits(0, 1).bits(1, 2).fixedLiteral(285).fixedDistance(0).fixedLiteral('z').fixedLiteral(256);
    b.bits(1, 1).bits(0, 2).alignedBytes({40, 0, 0xD7, 0xFF}).alignedBytes(tail);
    Bytes expect = hist;
    expect.insert(expect.end(), 258, hist.back());
    expect.push_back('z');
    expect.insert(expect.end(), tail.begin(), tail.end());
    Result r = inflateWhole(b.finish(), false);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_TRUE(r.out == expect);
}

TEST(Inflate, Deflate64LongLengthAndFarDistance)
{
    // 65,536 bytes of history in two stored blocks, then length symbol 285
    // with 16 extra bits set (65,538) at distance symbol 31 with 14 extra
    // bits set (65,536).
    Bytes hist = randomBytes(65536, 5);
    BitStream b;
    // A stored block's length has 16 bits, so it holds at most 65,535 bytes; the last history byte
    // needs a block of its own.
    b.bits(0, 1).bits(0, 2).alignedBytes({0xFF, 0xFF, 0x00, 0x00});
    b.alignedBytes(Bytes(hist.begin(), hist.begin() + 65535));
    b.bits(0, 1).bits(0, 2).alignedBytes({0x01, 0x00, 0xFE, 0xFF}).alignedBytes({hist[65535]});
    // In Deflate64, symbol 285 is 3 plus 16 extra bits (3 + 65,535 = 65,538) and distance symbol
    // 31 is 49,153 plus 14 extra bits (49,153 + 16,383 = 65,536). Both are the largest values the
    // format can express.
    b.bits(1, 1).bits(1, 2).fixedLiteral(285).bits(0xFFFF, 16).fixedDistance(31).bits(0x3FFF, 14);
    b.fixedLiteral(256);
    Bytes stream = b.finish();

    Bytes expect = hist;
    // The length exceeds the distance by two, so the match overlaps itself: the last two steps
    // read expect[65536] and expect[65537], which this loop appended. The vector must therefore
    // grow as it is read.
    for (size_t i = 0; i < 65538; ++i)
        expect.push_back(expect[i]);
    // With one-byte pieces the 16 extra bits cannot arrive in one call, so the decoder has to stop
    // inside a field and resume there.
    for (size_t piece : {size_t(0), size_t(1), size_t(777)}) {
        Result r = inflatePieces(stream, Kind::Deflate64, piece);
        ASSERT_TRUE(r.ok) << piece << r.log.all();
        EXPECT_TRUE(r.done);
        EXPECT_TRUE(r.out == expect) << piece;
    }
    // Plain deflate has no distance symbol 31.
    Result plain = inflatePieces(stream, Kind::Raw);
    // Plain deflate gives symbol 285 no extra bits, so it takes the first five of the sixteen set
    // bits as the distance code. They read 11111, which is symbol 31.
    EXPECT_FALSE(plain.ok);
    EXPECT_EQ(plain.log.data("decodeErrNum"), "5");
}

TEST(Inflate, Deflate64StreamsOf7zDecode)
{
    // A random block repeated 41,000 bytes later (beyond deflate's reach)
    // and again after 110,000 bytes (beyond Deflate64's), text, and a long run.
    Bytes block = randomBytes(40000, 12);
    Bytes far = block;
    // The second copy starts at 41,000 and the third at 151,000, so the gaps are 41,000 and
    // 110,000 bytes. Only the first lies between the 32K and 64K windows.
    far.insert(far.end(), 1000, 'x');
    far.insert(far.end(), block.begin(), block.end());
    far.insert(far.end(), 70000, 0);
    far.insert(far.end(), block.begin(), block.end());
    std::vector<Bytes> inputs = {far, textSample(300000), Bytes(200000, 'a')};
    // The script asks 7z for a zip file and cuts the bare stream out of it. The local header is 30
    // bytes plus a name and an extra field, whose lengths are read from that header itself. Python
    // and 7z must both be installed for this test to pass.
    std::vector<Bytes> streams = unframe(runPython(std::string(kPythonFraming) + R"PY(
import os, struct, subprocess, tempfile, zipfile
out = []
with tempfile.TemporaryDirectory() as t:
    for i, data in enumerate(read_items()):
        path, archive = os.path.join(t, 'f%d' % i), os.path.join(t, 'z%d.zip' % i)
        open(path, 'wb').write(data)
        subprocess.run(['7z', 'a', '-tzip', '-mm=Deflate64', '-mx=9', archive, path], check=True,
                       stdout=subprocess.DEVNULL)
        info = zipfile.ZipFile(archive).infolist()[0]
        assert info.compress_type == 9
        raw = open(archive, 'rb').read()
        name_len, extra_len = struct.unpack_from('<HH', raw, info.header_offset + 26)
        start = info.header_offset + 30 + name_len + extra_len
        out.append(raw[start:start + info.compress_size])
write_items(out)
)PY",
                                                   frame(inputs)));
    ASSERT_EQ(streams.size(), inputs.size());
    // Random bytes do not compress, so three separate copies would take about 120,000 bytes. A
    // size below 82,000 shows that one copy became far matches; without them the test would prove
    // nothing about long distances.
    EXPECT_LT(streams[0].size(), 2 * block.size() + 2000) << "7z found no far match";
    for (size_t i = 0; i < inputs.size(); ++i)
        for (size_t piece : {size_t(0), size_t(1000), size_t(1)}) {
            Result r = inflatePieces(streams[i], Kind::Deflate64, piece);
            ASSERT_TRUE(r.ok && r.done) << i << " piece " << piece << r.log.all();
            EXPECT_TRUE(r.out == inputs[i]) << i << " piece " << piece;
        }
    // As plain deflate the far match is out of reach.
    EXPECT_FALSE(inflatePieces(streams[0], Kind::Raw).ok);
}

TEST(Inflate, TrailingBytesComeBackToTheSource)
{
    Bytes stream = fixedBlock({'h', 'i'});
    Bytes withTrailer = stream;
    for (char c : std::string("TRAILER"))
        withTrailer.push_back(static_cast<uint8_t>(c));
    MemoryDataSource source;
    source.setSourceData(withTrailer.data(), static_cast<uint32_t>(withTrailer.size()));
    DataBuffer out;
    OutputDataBuffer sink(&out);
    RecordingLog log;
    ASSERT_TRUE(ZandrelDeflate::inflateFromSourceWithMonitor(false, &source, &sink, false, nullptr, log));
    EXPECT_EQ(toBytes(out), Bytes({'h', 'i'}));
    // The decoder may have read into the trailer, so the position is checked as well as the
    // output: it must stand on the 'T', where a caller would go on reading.
    EXPECT_EQ(source.getPosition(), static_cast<int64_t>(stream.size()));
}

TEST(Inflate, CorruptAdlerFailsAfterTheWholeOutput)
{
    Bytes data = textSample(50000);
    Bytes z = pythonZlib(data, 6);
    // The last byte belongs to the Adler-32 trailer, so the deflate data stays intact. All output
    // is delivered before the mismatch is known, and a caller must not rely on it until the call
    // has returned true.
    z.back() ^= 0x01;
    Result r = inflateWhole(z, true);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.log.hasError("Computed and received Adler checksums do NOT match."));
    EXPECT_EQ(r.out, data);
}

// The sink rewrites what it is given; the checksum is of the decoded bytes.
class XorTransform : public OutputTransform {
public:
    // Changes the buffer in place, so a checksum taken after the sink has run would cover the
    // altered bytes and the call would fail.
    bool transform(unsigned char *bytes, uint32_t count, LogBase &) override
    {
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] ^= 0x5A;
        return true;
    }
};

TEST(Inflate, AdlerIsOfTheDecodedBytesWhateverTheSinkMakesOfThem)
{
    Bytes data = textSample(50000);
    Bytes z = pythonZlib(data, 6);
    MemoryDataSource source;
    source.setSourceData(z.data(), static_cast<uint32_t>(z.size()));
    DataBuffer out;
    OutputDataBuffer sink(&out);
    sink.setTransform(new XorTransform);
    RecordingLog log;
    ASSERT_TRUE(ZandrelDeflate::inflateFromSource(true, &source, &sink, false, nullptr, 0, log)) << log.all();
    for (uint8_t &b : data)
        b ^= 0x5A;
    EXPECT_TRUE(toBytes(out) == data);
}

TEST(Inflate, TruncatedStreamsFail)
{
    Bytes data = textSample(40000);
    // Window bits of -15 make zlib write raw deflate. With no trailer there is no checksum to
    // notice a cut, and only the missing end of the final block can give it away.
    auto items = unframe(runPython(std::string(kPythonFraming) + R"PY(
import zlib
d = read_items()[0]
c = zlib.compressobj(6, zlib.DEFLATED, -15)
write_items([c.compress(d) + c.flush()])
)PY",
                                   frame({data})));
    ASSERT_EQ(items.size(), 1u);
    const Bytes &raw = items[0];
    // The uncut stream must decode first, or the failures below could have another cause.
    ASSERT_TRUE(inflateWhole(raw, false).ok);
    // The cuts run from no input at all to the loss of just the last byte, which still holds at
    // least one bit of the final end-of-block code.
    for (size_t cut : {size_t(0), size_t(1), size_t(2), raw.size() / 3, raw.size() / 2, raw.size() - 1}) {
        Result r = inflateWhole(Bytes(raw.begin(), raw.begin() + static_cast<long>(cut)), false);
        EXPECT_FALSE(r.ok) << cut;
        EXPECT_TRUE(r.log.hasError("Deflate data ended before its final block.")) << cut;
    }
}

TEST(Inflate, OutputLimitStopsADecompressionBomb)
{
    Bytes zeros(3000000, 0);
    Bytes z = pythonZlib(zeros, 9);
    Result bomb = inflateWhole(z, true, 1000000);
    EXPECT_FALSE(bomb.ok);
    EXPECT_TRUE(bomb.log.hasError("decompressed output exceeds the limit set for it"));
    // Output from before the stop may stay in the buffer, but never more than the limit.
    EXPECT_LE(bomb.out.size(), 1000000u);
    // The limit is inclusive: output of exactly that size passes.
    Result fits = inflateWhole(z, true, 3000000);
    EXPECT_TRUE(fits.ok) << fits.log.all();
    EXPECT_EQ(fits.out.size(), 3000000u);
}

// python's zlib at every level and strategy, decoded whole and byte by byte.
TEST(Inflate, PeerStreamsDecodeWholeAndByteByByte)
{
    std::vector<Bytes> inputs = {textSample(70000), binarySample(70000), randomBytes(40000, 3), {}};
    std::string program = std::string(kPythonFraming) + R"PY(
import zlib
out = []
strategies = [zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED]
for d in read_items():
    for level in range(0, 10):
        for s in strategies:
            if s != zlib.Z_DEFAULT_STRATEGY and level not in (1, 6, 9):
                continue
            c = zlib.compressobj(level, zlib.DEFLATED, 15, 8, s)
            out.append(c.compress(d) + c.flush())
write_items(out)
)PY";
    std::vector<Bytes> streams = unframe(runPython(program, frame(inputs)));
    // Ten levels with the default strategy, plus three levels with each of the four others: 22
    // streams for each input. This must agree with the loops in the script.
    const size_t perInput = 10 + 3 * 4;
    ASSERT_EQ(streams.size(), inputs.size() * perInput);
    for (size_t i = 0; i < streams.size(); ++i) {
        // The script finishes one input before it starts the next, so streams 0 to 21 belong to
        // the first, 22 to 43 to the second, and so on.
        const Bytes &expect = inputs[i / perInput];
        Result whole = inflatePieces(streams[i], Kind::Zlib);
        ASSERT_TRUE(whole.ok && whole.done) << i << whole.log.all();
        ASSERT_TRUE(whole.out == expect) << i;
        // Byte-by-byte feeding costs one call per byte: do it for a sample.
        if (i % 3 == 0) {
            // As 22 is not a multiple of 3, the sample falls on different settings for each input:
            // 0, 3, 6 for the first, but 2, 5, 8 for the second.
            Result bytewise = inflatePieces(streams[i], Kind::Zlib, 1);
            ASSERT_TRUE(bytewise.ok && bytewise.done) << i << bytewise.log.all();
            ASSERT_TRUE(bytewise.out == expect) << i;
        }
    }
}

TEST(Inflate, BitFlipsAreCaughtOrDecodeSafely)
{
    Bytes data = textSample(20000);
    Bytes z = pythonZlib(data, 6);
    int caught = 0;
    for (const Bytes &bad : bitFlipped(z, 300, 17))
        caught += inflateWhole(bad, true).ok ? 0 : 1;
    // Every damaged copy has to fail. One whose blocks still decode must be stopped by the Adler
    // check, so a single success lowers the count and fails the test.
    EXPECT_EQ(caught, 300);
}

} // namespace
