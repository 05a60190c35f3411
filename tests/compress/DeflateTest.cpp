// The deflate compressor through python's zlib: whole data at every level,
// raw and in the zlib wrapper, the streaming forms, the flushed packets of
// the SSH transport, and the streaming decompression with its output limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "CompressTestSupport.h"
#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"

using namespace ctest;

namespace {

Bytes deflateWhole(const Bytes &in, bool zlib, int level)
{
    DataBuffer src, out;
    setBuffer(src, in);
    RecordingLog log;
    // EXPECT rather than ASSERT, because ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE(ZandrelDeflate::deflateFromSource(zlib, src, out, level, false, nullptr, log)) << log.all();
    return toBytes(out);
}

// python decodes each stream (raw when wbits is -15, zlib when 15).
std::vector<Bytes> pythonInflate(const std::vector<Bytes> &streams, int wbits)
{
    // One python process decodes the whole batch. An exception on any stream comes before
    // write_items, so a single bad stream empties the entire result; callers must check the count
    // before indexing.
    return unframe(runPython(std::string(kPythonFraming) +
                                 "import zlib\nwrite_items([zlib.decompress(s, " + std::to_string(wbits) +
                                 ") for s in read_items()])",
                             frame(streams)));
}

TEST(Deflate, EveryLevelDecodesWithPythonAndWithUs)
{
    // Besides compressible and random data, the list covers the empty input, a single byte and one
    // long run.
    std::vector<Bytes> inputs = {textSample(150000), binarySample(100000), randomBytes(70000, 2), {}, {'z'},
                                 Bytes(100000, 'a')};
    for (bool zlib : {false, true}) {
        std::vector<Bytes> streams, expect;
        for (const Bytes &data : inputs)
            for (int level = 0; level <= 9; ++level) {
                // Levels vary fastest, so index i means level i % 10 of input i / 10: 27 is level
                // 7 of the random bytes. The failure messages below depend on this order.
                streams.push_back(deflateWhole(data, zlib, level));
                expect.push_back(data);
            }
        std::vector<Bytes> decoded = pythonInflate(streams, zlib ? 15 : -15);
        ASSERT_EQ(decoded.size(), streams.size()) << "python refused a stream";
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_TRUE(decoded[i] == expect[i]) << zlib << " level " << i % 10 << " input " << i / 10;
            DataBuffer src, out;
            setBuffer(src, streams[i]);
            RecordingLog log;
            // The same stream goes through our own inflater too, so the decoder is tested on
            // output python has already judged.
            EXPECT_TRUE(ZandrelDeflate::inflateData(zlib, src, out, false, nullptr, 0, log)) << log.all();
            EXPECT_TRUE(toBytes(out) == expect[i]) << i;
        }
    }
}

TEST(Deflate, EmptyInputsLevelsOutOfRangeAndAppending)
{
    // After the two header bytes, 03 00 is a final fixed-code block holding just the end-of-block
    // symbol. The last four bytes are the Adler-32 of no data, which is 1, most significant byte
    // first.
    EXPECT_EQ(deflateWhole({}, true, 6), Bytes({0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1}));
    EXPECT_EQ(deflateWhole({}, false, 6), Bytes({0x03, 0x00}));
    // Level 0 gives a final stored block: the type byte, length 0 and its complement FF FF.
    EXPECT_EQ(deflateWhole({}, false, 0), Bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}));
    Bytes data = textSample(50000);
    Bytes six = deflateWhole(data, false, 6);
    // Levels outside 0 to 9 must behave as level 6, byte for byte.
    for (int level : {-1, 10, 100})
        EXPECT_EQ(deflateWhole(data, false, level), six) << level;
    // Incompressible data costs 5 bytes per stored block at most.
    Bytes noise = randomBytes(200000, 8);
    // For 200000 bytes the allowance is 5 * (12 + 1) = 65 bytes, assuming blocks of about 16000
    // bytes.
    EXPECT_LE(deflateWhole(noise, false, 6).size(), noise.size() + 5 * (noise.size() / 16000 + 1));
    // The buffer form appends to what the output holds.
    DataBuffer src, out;
    setBuffer(src, data);
    setBuffer(out, {'K', 'E', 'E', 'P'});
    RecordingLog log;
    ASSERT_TRUE(ZandrelDeflate::deflateFromSource(false, src, out, 6, false, nullptr, log));
    Bytes appended = toBytes(out);
    EXPECT_EQ(Bytes(appended.begin(), appended.begin() + 4), Bytes({'K', 'E', 'E', 'P'}));
    // What follows the kept prefix must equal the stream made into an empty buffer, so earlier
    // output content must not influence compression.
    EXPECT_TRUE(Bytes(appended.begin() + 4, appended.end()) == six);
}

TEST(Deflate, SizesStayCloseToZlibAtTheSameLevel)
{
    Bytes data = textSample(300000);
    // Python sends each size as decimal text, one item per level, and the items are parsed back
    // below.
    std::vector<Bytes> sizes = unframe(runPython(std::string(kPythonFraming) + R"PY(
import zlib
d = read_items()[0]
out = []
for level in range(10):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    out.append(str(len(c.compress(d) + c.flush())).encode())
write_items(out)
)PY",
                                                 frame({data})));
    ASSERT_EQ(sizes.size(), 10u);
    for (int level = 0; level <= 9; ++level) {
        size_t peer = std::stoul(std::string(sizes[level].begin(), sizes[level].end()));
        size_t ours = deflateWhole(data, false, level).size();
        // One percent plus 16 bytes of slack: a peer size of 50000 allows 50516. Smaller output
        // than zlib's passes as well.
        EXPECT_LE(ours, peer + peer / 100 + 16) << "level " << level;
    }
}

TEST(Deflate, StreamingCompressionInPiecesMakesOneStream)
{
    Bytes data = textSample(250000);
    ZandrelDeflate z;
    DataBuffer out;
    RecordingLog log;
    ASSERT_TRUE(z.beginCompress(data.data(), 1000, out, log, nullptr));
    // After the first 1000 bytes come three pieces of 77777 and a last one of 15669, so piece
    // boundaries don't line up with powers of two.
    for (size_t pos = 1000; pos < data.size(); pos += 77777) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(77777, data.size() - pos));
        ASSERT_TRUE(z.moreCompress(data.data() + pos, n, out, log, nullptr));
    }
    ASSERT_TRUE(z.endCompress(out, log, nullptr));
    // zlib.decompress raises an error on an unfinished stream, so this also proves that
    // endCompress wrote the final block.
    std::vector<Bytes> decoded = pythonInflate({toBytes(out)}, -15);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_TRUE(decoded[0] == data);
    // Without a begin there is nothing to add to.
    ZandrelDeflate fresh;
    EXPECT_FALSE(fresh.moreCompress(data.data(), 10, out, log, nullptr));
    EXPECT_TRUE(log.hasError("Deflate not initialized."));
}

TEST(Deflate, FlushedPacketsDecodeOneAtATime)
{
    // Each packet's output must give back the whole packet to a peer that
    // has seen only the packets so far, as SSH's zlib compression needs.
    std::vector<Bytes> packets = {textSample(300), {}, binarySample(70000), {'x'}, randomBytes(5000, 3),
                                  textSample(140000)};
    for (bool stored : {false, true}) {
        // A new compressor for each mode, since its history has to match the new python
        // decompressor started below.
        ZandrelDeflate z;
        DataBuffer header;
        RecordingLog log;
        ASSERT_TRUE(z.beginZlibCompress(header, log));
        std::vector<Bytes> items;
        Bytes first = toBytes(header);
        for (size_t i = 0; i < packets.size(); ++i) {
            DataBuffer in, out;
            setBuffer(in, packets[i]);
            ASSERT_TRUE(z.zlibCompressFlushed(in, stored, out, log, nullptr)) << log.all();
            Bytes p = toBytes(out);
            // An empty packet is exempt from the marker check; python must still decode its output
            // to nothing.
            if (!packets[i].empty()) {
                // A sync flush ends in an empty stored block, whose length 0 and complement are
                // these four bytes. They bring the stream to a byte boundary, so the peer can
                // decode everything sent so far.
                EXPECT_EQ(Bytes(p.end() - 4, p.end()), Bytes({0, 0, 0xFF, 0xFF})) << i;
            }
            // The zlib header comes from beginZlibCompress in a buffer of its own, and the peer
            // must get it once, ahead of the first packet.
            if (i == 0)
                p.insert(p.begin(), first.begin(), first.end());
            items.push_back(p);
        }
        // A single decompressobj handles the packets in order, keeping the window that later
        // packets may refer back to. Each result is recorded separately, so data held back until a
        // later packet shows up as a mismatch.
        std::vector<Bytes> decoded = unframe(runPython(std::string(kPythonFraming) + R"PY(
import zlib
d = zlib.decompressobj()
write_items([d.decompress(p) for p in read_items()])
)PY",
                                                       frame(items)));
        ASSERT_EQ(decoded.size(), packets.size());
        for (size_t i = 0; i < packets.size(); ++i)
            EXPECT_TRUE(decoded[i] == packets[i]) << stored << " packet " << i;
    }
}

TEST(Deflate, StreamingDecompressionBytewiseAndItsLimit)
{
    Bytes data = binarySample(120000);
    Bytes z = pythonZlib(data, 9);
    ZandrelDeflate d;
    DataBuffer out;
    RecordingLog log;
    // Feeding single bytes makes input run out at every byte position, including inside the
    // header, the code tables and the trailer, so the decoder must resume from each.
    ASSERT_TRUE(d.beginDecompress(true, z.data(), 1, out, log, nullptr));
    for (size_t i = 1; i < z.size(); ++i)
        ASSERT_TRUE(d.moreDecompress(z.data() + i, 1, out, log, nullptr)) << i << log.all();
    EXPECT_TRUE(d.endDecompress(out, log, nullptr));
    EXPECT_TRUE(toBytes(out) == data);

    ZandrelDeflate limited;
    limited.setMaxDecompressedSize(50000);
    DataBuffer part;
    // The data expands to 120000 bytes, so the 50000 limit is hit within this one call, which must
    // fail without delivering more than the limit.
    EXPECT_FALSE(limited.beginDecompress(true, z.data(), static_cast<uint32_t>(z.size()), part, log, nullptr));
    EXPECT_TRUE(log.hasError("decompressed output exceeds the limit set for it"));
    EXPECT_LE(part.getSize(), 50000u);
}

// Streams data through the object in pieces and ends it; false where any step fails.
bool streamInflate(bool zlib, const Bytes &z, size_t piece, Bytes *out = nullptr)
{
    ZandrelDeflate d;
    DataBuffer got;
    RecordingLog log;
    // Begins with zero bytes, so the whole stream passes through moreDecompress. The piece size
    // must not be zero, or the loop below would not advance.
    bool ok = d.beginDecompress(zlib, z.data(), 0, got, log, nullptr);
    for (size_t at = 0; ok && at < z.size(); at += piece)
        ok = d.moreDecompress(z.data() + at, static_cast<uint32_t>(std::min(piece, z.size() - at)), got, log, nullptr);
    // endDecompress stands left of && so that it runs even after a failed step; the earlier
    // failure still decides the result.
    ok = d.endDecompress(got, log, nullptr) && ok;
    // The output is handed over on failure too, holding whatever was decoded until then.
    if (out)
        *out = toBytes(got);
    return ok;
}

TEST(Deflate, StreamingDecompressionChecksTheZlibEnd)
{
    Bytes data = textSample(20000);
    Bytes z = pythonZlib(data, 6);
    Bytes back;
    ASSERT_TRUE(streamInflate(true, z, 999, &back));
    EXPECT_TRUE(back == data);
    int accepted = 0;
    // A flip may break the header or the deflate codes, or decode to wrong data that the Adler-32
    // then has to catch. Not one of the 300 copies may pass.
    for (const Bytes &bad : bitFlipped(z, 300, 23))
        accepted += streamInflate(true, bad, 999) ? 1 : 0;
    EXPECT_EQ(accepted, 0);
    // The cuts leave just the header, half the stream, everything before the last deflate byte,
    // and all but one checksum byte. Each must fail at the end even if the pieces decoded well.
    for (size_t cut : {size_t(2), z.size() / 2, z.size() - 5, z.size() - 1})
        EXPECT_FALSE(streamInflate(true, Bytes(z.begin(), z.begin() + static_cast<long>(cut)), 999)) << cut;
}

TEST(Deflate, StreamingRawDecompressionNeedNotEnd)
{
    // Packet compression: every piece decodes as it comes; the stream has no end.
    Bytes data = textSample(30000);
    // Z_SYNC_FLUSH pushes all data out but writes no final block. Unlike the zlib form tested
    // above, ending such a raw stream must succeed.
    Bytes raw = unframe(runPython(std::string(kPythonFraming) + R"PY(
import zlib
c = zlib.compressobj(6, zlib.DEFLATED, -15)
write_items([c.compress(read_items()[0]) + c.flush(zlib.Z_SYNC_FLUSH)])
)PY",
                                  frame({data})))[0];
    Bytes back;
    EXPECT_TRUE(streamInflate(false, raw, 1000, &back));
    EXPECT_TRUE(back == data);
}

TEST(Deflate, FilesRoundTrip)
{
    TempDir dir;
    Bytes data = textSample(100000);
    ASSERT_TRUE(writeFile(dir.file("in.txt"), data));
    XString in(dir.file("in.txt").c_str()), packed(dir.file("in.z").c_str()), back(dir.file("back.txt").c_str());
    RecordingLog log;
    ASSERT_TRUE(ZandrelDeflate::deflateFile(true, in, packed, 9, false, nullptr, log)) << log.all();
    // Python checks the packed file before our own inflater reads it, so matching mistakes in both
    // our directions can't hide each other.
    std::vector<Bytes> decoded = pythonInflate({readFile(dir.file("in.z"))}, 15);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_TRUE(decoded[0] == data);
    ASSERT_TRUE(ZandrelDeflate::inflateFile(true, packed, back, false, nullptr, log)) << log.all();
    EXPECT_TRUE(readFile(dir.file("back.txt")) == data);
}

} // namespace
