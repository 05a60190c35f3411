// bzip2 against the bzip2 command and python's bz2: byte-identical output
// for block size 3, every block size round-tripped, streams in a row,
// randomised blocks, and cut-off, corrupt and oversized input failing.
#include <gtest/gtest.h>

#include <random>

#include "CompressTestSupport.h"
#include "compress/Bzip2Tables.h"
#include "compress/ZandrelBzip2.h"
#include "core/buffers/DataBuffer.h"

using namespace ctest;

namespace {

// out and log are kept on failure too, so a test can check how much was written and which error
// was logged.
struct Decoded {
    bool ok = false;
    Bytes out;
    RecordingLog log;
};

Bytes compressDb(const Bytes &in)
{
    ZandrelBzip2 bz;
    DataBuffer src, out;
    setBuffer(src, in);
    RecordingLog log;
    EXPECT_TRUE(bz.compressDb(src, out, log, nullptr)) << log.all();
    return toBytes(out);
}

// A maxOutput of 0, the default, sets no limit.
Decoded decompressDb(const Bytes &in, uint64_t maxOutput = 0)
{
    Decoded r;
    ZandrelBzip2 bz;
    bz.setMaxDecompressedSize(maxOutput);
    DataBuffer src, out;
    setBuffer(src, in);
    r.ok = bz.decompressDb(src, out, r.log, nullptr);
    r.out = toBytes(out);
    return r;
}

Bytes compressMemory(const Bytes &in, int blockSize)
{
    ZandrelBzip2 bz;
    // Room for bzip2's worst case, 1% growth plus 600 bytes: 330,000 bytes of input get 333,900. n
    // carries the capacity in and the compressed size out.
    Bytes out(in.size() + in.size() / 100 + 600);
    uint32_t n = static_cast<uint32_t>(out.size());
    EXPECT_TRUE(bz.compressMemory(out.data(), &n, in.data(), static_cast<uint32_t>(in.size()), blockSize));
    out.resize(n);
    return out;
}

// Runs of one byte value long enough for the sort's fallback and the run
// coding's limits, between stretches of text.
Bytes runsSample()
{
    Bytes out = textSample(20000);
    // The format's first run coding covers at most 255 bytes at a time, so 40,000 equal bytes take
    // 156 full pieces and one of 220.
    out.insert(out.end(), 40000, 'Q');
    Bytes more = textSample(3000);
    out.insert(out.end(), more.begin(), more.end());
    out.insert(out.end(), 300, 0);
    // The repeated pair has no runs to shorten, yet its rotations agree over long stretches, which
    // is the hard case for the block sort.
    for (int i = 0; i < 5000; ++i)
        out.insert(out.end(), {'a', 'b'});
    return out;
}

TEST(Bzip2, OutputIsByteIdenticalToBzip2Minus3)
{
    // The inputs go from several hundred kilobytes, more than the 300,000 bytes of a -3 block,
    // down to one byte and none.
    std::vector<Bytes> inputs = {textSample(700000), binarySample(200000), randomBytes(50000, 1), runsSample(),
                                 Bytes(150000, 'z'), Bytes(5000, 'y'), {'x'}, {}};
    for (const Bytes &data : inputs) {
        Bytes ours = compressDb(data);
        int rc = -1;
        Bytes peer = runPeer("bzip2 -3 -c", data, &rc);
        // Checked before the comparison, so that a missing or failing bzip2 is not reported as a
        // difference in output.
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(ours == peer) << "size " << data.size() << ": " << ours.size() << " vs " << peer.size();
    }
    // The empty stream: header, end-of-stream mark and a CRC of 0.
    EXPECT_EQ(compressDb({}),
              Bytes({'B', 'Z', 'h', '3', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0}));
}

TEST(Bzip2, EveryBlockSizeRoundTripsThroughThePeers)
{
    // One step of block size is 100,000 bytes, so these 330,000 bytes need several blocks at size
    // 1 and fit in one at size 9.
    Bytes data = concat({textSample(250000), binarySample(60000), randomBytes(20000, 2)});
    std::vector<Bytes> streams;
    for (int blockSize = 1; blockSize <= 9; ++blockSize) {
        streams.push_back(compressMemory(data, blockSize));
        // The header is "BZh" and then the block size as a digit.
        EXPECT_EQ(streams.back()[3], '0' + blockSize);
        int rc = -1;
        EXPECT_TRUE(runPeer("bzip2 -dc", streams.back(), &rc) == data) << blockSize;
        EXPECT_EQ(rc, 0);
    }
    // The streams are framed into one input, so a single Python process decodes all nine; the
    // stream at index i has block size i + 1.
    std::vector<Bytes> decoded = unframe(runPython(std::string(kPythonFraming) +
                                                       "import bz2\nwrite_items([bz2.decompress(s) for s in read_items()])",
                                                   frame(streams)));
    ASSERT_EQ(decoded.size(), streams.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_TRUE(decoded[i] == data) << i + 1;
    // Too small a destination fails instead of writing past it.
    ZandrelBzip2 bz;
    Bytes tiny(100);
    uint32_t n = static_cast<uint32_t>(tiny.size());
    EXPECT_FALSE(bz.compressMemory(tiny.data(), &n, data.data(), static_cast<uint32_t>(data.size()), 9));
    // Block sizes run from 1 to 9, so 0 is refused.
    EXPECT_FALSE(bz.compressMemory(tiny.data(), &n, data.data(), 10, 0));
}

TEST(Bzip2, PeerStreamsAndStreamsInARowDecode)
{
    Bytes a = textSample(400000), b = binarySample(120000);
    int rc = -1;
    Bytes sa = runPeer("bzip2 -9 -c", a, &rc), sb = runPeer("bzip2 -1 -c", b, &rc);
    Bytes sEmpty = runPeer("bzip2 -c", {}, &rc);
    Decoded one = decompressDb(sa);
    EXPECT_TRUE(one.ok) << one.log.all();
    EXPECT_TRUE(one.out == a);
    // The streams in the row have different block sizes, so the decoder must take the size anew
    // from each header; the empty one must add nothing and not end the row.
    Bytes row = concat({sa, sEmpty, sb, compressDb(a)});
    Decoded all = decompressDb(row);
    ASSERT_TRUE(all.ok) << all.log.all();
    EXPECT_TRUE(all.out == concat({a, b, a}));
    EXPECT_TRUE(runPeer("bzip2 -dc", row, &rc) == all.out);
    // The one-call memory form reads streams in a row too.
    ZandrelBzip2 bz;
    // The destination has exactly the size of the output, which must be enough; with one byte less
    // the same call must fail.
    Bytes dest(all.out.size());
    uint32_t n = static_cast<uint32_t>(dest.size());
    ASSERT_TRUE(bz.decompressMemory(dest.data(), &n, row.data(), static_cast<uint32_t>(row.size())));
    EXPECT_EQ(n, dest.size());
    EXPECT_TRUE(dest == all.out);
    n = static_cast<uint32_t>(dest.size() - 1);
    EXPECT_FALSE(bz.decompressMemory(dest.data(), &n, row.data(), static_cast<uint32_t>(row.size())));
    // Bytes after the last stream that start no other one are ignored.
    Decoded trailing = decompressDb(concat({sb, Bytes(64, 0)}));
    EXPECT_TRUE(trailing.ok) << trailing.log.all();
    EXPECT_TRUE(trailing.out == b);
}

TEST(Bzip2, CutOffAndCorruptStreamsFail)
{
    Bytes data = concat({textSample(350000), binarySample(40000)});
    Bytes s = compressMemory(data, 3);
    // The cuts fall inside the header, right after it, after the first block mark (4 + 6 bytes),
    // early in the block and halfway. The stream ends with a 48-bit mark, a 32-bit CRC and up to 7
    // padding bits, so cutting 11 bytes removes all of that, cutting 4 loses at least part of the
    // CRC, and cutting 1 loses its last bits.
    for (size_t cut : {size_t(3), size_t(4), size_t(10), size_t(40), s.size() / 2, s.size() - 11, s.size() - 4,
                       s.size() - 1}) {
        Bytes part(s.begin(), s.begin() + static_cast<long>(cut));
        Decoded r = decompressDb(part);
        EXPECT_FALSE(r.ok) << cut;
        // rc starts at the value that fails the check, so a peer run that does not set it is
        // noticed.
        int rc = 0;
        runPeer("bzip2 -dc >/dev/null 2>&1", part, &rc);
        EXPECT_NE(rc, 0) << "bzip2 accepts a cut at " << cut;
        ZandrelBzip2 bz;
        Bytes dest(data.size());
        uint32_t n = static_cast<uint32_t>(dest.size());
        EXPECT_FALSE(bz.decompressMemory(dest.data(), &n, part.data(), static_cast<uint32_t>(part.size()))) << cut;
    }
    // A cut second stream fails as well.
    Bytes two = concat({s, Bytes(s.begin(), s.begin() + static_cast<long>(s.size() / 3))});
    EXPECT_FALSE(decompressDb(two).ok);
    // Flipped bits are caught by the format's checks or its CRCs.
    std::mt19937 rng(5);
    Bytes small = compressMemory(textSample(30000), 1);
    // The index runs from 4 to size - 2. The header is left out because a changed digit can still
    // be valid: '1' with bit 1 flipped is '3', a larger block size that decodes the same data. The
    // fixed seed makes a failing round repeatable.
    for (int i = 0; i < 200; ++i) {
        Bytes bad = small;
        // Anywhere but the last byte, whose padding bits carry nothing.
        bad[4 + rng() % (bad.size() - 5)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        EXPECT_FALSE(decompressDb(bad).ok) << i;
    }
    Decoded notBzip = decompressDb(textSample(100));
    EXPECT_FALSE(notBzip.ok);
}

// Reads n bits, at most 32, starting at bit at, where bit 0 is the top bit of byte 0, as bzip2
// packs them. For 'B' (01000010), three bits from bit 1 are 100, so 4. The range must lie inside
// s; nothing checks it.
uint32_t getBits(const Bytes &s, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        v = (v << 1) | ((s[at / 8] >> (7 - at % 8)) & 1);
    return v;
}

// The counterpart of getBits(): stores the low n bits of v, highest first, and leaves the
// neighbouring bits alone. Bit 113 is in byte 14 with mask 0x40.
void putBits(Bytes &s, size_t at, int n, uint32_t v)
{
    for (int i = n - 1; i >= 0; --i, ++at) {
        uint8_t m = static_cast<uint8_t>(0x80 >> (at % 8));
        s[at / 8] = static_cast<uint8_t>((v >> i) & 1 ? s[at / 8] | m : s[at / 8] & ~m);
    }
}

TEST(Bzip2, HostileBlockHeadersAreErrors)
{
    Bytes data = textSample(30000);
    Bytes s = compressMemory(data, 1);
    // Stream header 32 bits, block mark 48, CRC 32, randomised bit 1.
    const size_t origin = 113, inUse16 = origin + 24;
    size_t tables = inUse16 + 16;
    // Each set bit of the 16-bit map is followed later by a 16-bit map of its own, so the table
    // count moves with the data. With five bits set it would start at 137 + 16 + 80 = bit 233.
    for (int i = 0; i < 16; ++i)
        tables += getBits(s, inUse16 + i, 1) ? 16 : 0;
    // The 3-bit table count comes right before the 15-bit selector count.
    const size_t selectors = tables + 3;
    ASSERT_EQ(getBits(s, tables, 3), 6u); // 2,400 symbols or more
    // A code of 0 means that decoding must fail, but that the test does not fix which error number
    // is logged.
    struct Case {
        const char *name;
        size_t at;
        int bits;
        uint32_t value;
        int32_t code;
    } cases[] = {
        {"origin past the limit", origin, 24, 0xFFFFFF, -23},
        {"origin outside the block", origin, 24, 30000, -32},
        {"one table", tables, 3, 1, -25},
        {"seven tables", tables, 3, 7, -25},
        {"no selectors", selectors, 15, 0, -26},
        {"most selectors", selectors, 15, 32767, 0},
        {"no bytes used", inUse16, 16, 0, 0},
    };
    // Each case changes one field in a fresh copy. An origin of 0xFFFFFF is beyond what a block of
    // size 1 can hold, while 30,000 passes that limit but not the length of this block. The format
    // allows 2 to 6 tables, so 1 and 7 are the nearest wrong counts.
    for (const Case &c : cases) {
        Bytes bad = s;
        putBits(bad, c.at, c.bits, c.value);
        Decoded r = decompressDb(bad);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.log.hasError("Failed to Bzip2 decompress data")) << c.name << r.log.all();
        if (c.code) {
            EXPECT_EQ(r.log.data("BzipErrorCode"), std::to_string(c.code)) << c.name;
        }
        int rc = 0;
        runPeer("bzip2 -dc >/dev/null 2>&1", bad, &rc);
        EXPECT_NE(rc, 0) << "bzip2 accepts " << c.name;
    }
}

TEST(Bzip2, OutputLimitStopsABomb)
{
    Bytes zeros(5000000, 0);
    Bytes s = compressMemory(zeros, 9);
    Decoded bomb = decompressDb(s, 1000000);
    EXPECT_FALSE(bomb.ok);
    EXPECT_TRUE(bomb.log.hasError("Bzip2 decompressed output exceeds the limit set for it."));
    // Output written before the limit was hit may remain, but never more than the limit.
    EXPECT_LE(bomb.out.size(), 1000000u);
    // The limit is inclusive: a stream that decodes to exactly that many bytes passes.
    Decoded fits = decompressDb(s, 5000000);
    EXPECT_TRUE(fits.ok);
    EXPECT_EQ(fits.out.size(), zeros.size());
}

// bzip2's block CRC: the polynomial taken most significant bit first.
uint32_t blockCrc(const Bytes &data)
{
    // The CRC starts with all bits set and is inverted at the end; without either step it would
    // not match the stored one.
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : data)
        crc = bz2::crcUpdate(crc, b);
    return ~crc;
}

// Patches the 32 bits after the last end-of-stream mark (not byte aligned).
void setStreamCrc(Bytes &s, uint32_t crc)
{
    // The mark and the CRC take 80 bits and at most 7 padding bits follow, so the search starts at
    // the last possible position and steps back bit by bit. The 48-bit mark is compared in two
    // halves because getBits() returns 32 bits at most.
    for (size_t bit = s.size() * 8 - 80; bit > 0; --bit) {
        if (getBits(s, bit, 24) == 0x177245 && getBits(s, bit + 24, 24) == 0x385090) {
            putBits(s, bit + 48, 32, crc);
            return;
        }
    }
    ADD_FAILURE() << "no end-of-stream mark";
}

TEST(Bzip2, RandomisedBlocksDecode)
{
    // Old compressors randomised repetitive blocks: the decoder flips bit 0
    // of the bytes that the randomisation table picks. A block of bytes
    // without runs, flipped beforehand and marked randomised, must decode
    // to the unflipped bytes.
    Bytes data(60000);
    std::mt19937 rng(11);
    // Neighbouring bytes differ in bit 5, which flipping bit 0 does not touch, so neither data nor
    // flipped has runs. Run coding then leaves the bytes as they are, and a position in the block
    // equals the position in data, which the flipping below relies on.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>('A' + 2 * (rng() % 13) + (i % 2 ? 0 : 0x20));
    Bytes flipped = data;
    int32_t toGo = 0, pos = 0;
    for (uint8_t &b : flipped) {
        // A table value of 5 covers five bytes: toGo becomes 4, 3, 2, 1, 0 and the fourth byte is
        // flipped. At 0 the next value is loaded, starting over after 512 entries.
        if (toGo == 0) {
            toGo = bz2::kRandNums[pos];
            pos = (pos + 1) % 512;
        }
        --toGo;
        b ^= toGo == 1 ? 1 : 0;
    }
    Bytes s = compressMemory(flipped, 9);
    uint32_t crc = blockCrc(data);
    // The compressor stored the CRC of the flipped bytes, but the decoder checks the restored
    // ones. The block CRC follows the 4-byte header and the 6-byte mark, highest byte first.
    for (int i = 0; i < 4; ++i)
        s[10 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    // Bit 112, the top bit of byte 14, is the randomised flag.
    s[14] |= 0x80;
    // With a single block the stream's combined CRC equals the block's, so the same value fits
    // both places.
    setStreamCrc(s, crc);
    int rc = -1;
    // bzip2 must accept the patched stream first; otherwise a failure below could come from the
    // patching.
    ASSERT_TRUE(runPeer("bzip2 -dc", s, &rc) == data) << "fixture";
    Decoded r = decompressDb(s);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_TRUE(r.out == data);
}

TEST(Bzip2, HeaderedFormAndFiles)
{
    Bytes data = textSample(120000);
    ZandrelBzip2 bz;
    DataBuffer in, packed, back;
    setBuffer(in, data);
    ASSERT_TRUE(bz.compressWithHeader(in, packed));
    Bytes p = toBytes(packed);
    ASSERT_GT(p.size(), 12u);
    // After four fixed bytes comes the unpacked length, low byte first: C0 D4 01 00 is 0x0001D4C0,
    // or 120,000. The bzip2 stream starts at byte 8, which puts its block size digit at byte 11.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), Bytes({0xE1, 0xA7, 0x94, 0xB3, 0xC0, 0xD4, 0x01, 0x00}));
    EXPECT_EQ(p[11], '3');
    ASSERT_TRUE(bz.decompressWithHeader(packed, back));
    EXPECT_TRUE(toBytes(back) == data);
    // A stated length too short for the stream is refused, not overrun.
    p[5] ^= 0x80;
    // The changed byte went from 0xD4 to 0x54, so the header now states 87,232 bytes for a stream
    // that yields 120,000.
    setBuffer(packed, p);
    EXPECT_FALSE(bz.decompressWithHeader(packed, back));

    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.txt"), data));
    RecordingLog log;
    // The file form writes a plain stream without that 8-byte header, which is why the bzip2
    // command can read it.
    ASSERT_TRUE(bz.compressFile(dir.file("in.txt").c_str(), dir.file("in.bz2").c_str(), log, nullptr));
    int rc = -1;
    EXPECT_TRUE(runPeer("bzip2 -dc " + dir.file("in.bz2"), {}, &rc) == data);
    ASSERT_TRUE(bz.decompressFile(dir.file("in.bz2").c_str(), dir.file("back.txt").c_str(), log, nullptr));
    EXPECT_TRUE(readFile(dir.file("back.txt")) == data);
}

TEST(Bzip2, IncrementalOverSeveralBuffers)
{
    Bytes data = concat({textSample(500000), binarySample(100000)});
    ZandrelBzip2 enc;
    DataBuffer out;
    RecordingLog log;
    // The piece size is no divisor of a block, so pieces and blocks end at different places and
    // the encoder must carry a part-filled block from call to call.
    const size_t piece = 150001;
    ASSERT_TRUE(enc.beginCompressBytes(data.data(), piece, out, log, nullptr));
    for (size_t pos = piece; pos < data.size(); pos += piece) {
        uint32_t n = static_cast<uint32_t>(std::min(piece, data.size() - pos));
        ASSERT_TRUE(enc.moreCompressBytes(data.data() + pos, n, out, log, nullptr));
    }
    ASSERT_TRUE(enc.endCompressDb(out, log, nullptr)) << log.all();
    Bytes s = toBytes(out);
    int rc = -1;
    EXPECT_TRUE(runPeer("bzip2 -dc", s, &rc) == data);

    for (bool cut : {false, true}) {
        ZandrelBzip2 dec;
        DataBuffer back;
        RecordingLog dlog;
        // The mark and CRC take at most the last 11 bytes, so a cut of 20 removes them and some
        // block data too.
        size_t end = cut ? s.size() - 20 : s.size();
        bool ok = true;
        for (size_t pos = 0; ok && pos < end; pos += 7777) {
            DataBuffer in;
            setBuffer(in, Bytes(s.begin() + static_cast<long>(pos),
                                s.begin() + static_cast<long>(std::min(end, pos + 7777))));
            ok = pos == 0 ? dec.beginDecompressDb(in, back, dlog, nullptr)
                          : dec.moreDecompressDb(in, back, dlog, nullptr);
        }
        // Even the cut stream passes up to here, since more input could still follow; only
        // endDecompressDb() can tell that the end mark never came.
        ASSERT_TRUE(ok) << dlog.all();
        EXPECT_EQ(dec.endDecompressDb(back, dlog, nullptr), !cut);
        if (cut) {
            EXPECT_TRUE(dlog.hasError("Bzip2 data ended before its end-of-stream mark.")) << dlog.all();
        } else {
            EXPECT_TRUE(toBytes(back) == data);
        }
    }
}

} // namespace
