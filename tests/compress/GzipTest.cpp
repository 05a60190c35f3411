// Gzip members: our output through the gzip command and python, theirs
// through us, header fields, every member in a row, and the trailer, cut-off
// and corrupt members that must fail; the file and in-place forms.
#include <gtest/gtest.h>
#include <sys/time.h>

#include "CompressTestSupport.h"
#include "compress/Gzip.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"

#include <cstdio>
#include <unistd.h>

using namespace ctest;

namespace {

// The output is kept after a failure too, so a test can check how much was written before the
// error.
struct Unzipped {
    bool ok = false;
    Bytes out;
    RecordingLog log;
};

// A maxOutput of 0 sets no limit; the tests that leave it out expect the whole output.
Unzipped unGzip(const Bytes &in, uint64_t maxOutput = 0)
{
    Unzipped r;
    DataBuffer src, out;
    setBuffer(src, in);
    r.ok = Gzip::unGzipData(src, out, r.log, nullptr, maxOutput);
    r.out = toBytes(out);
    return r;
}

// A failure is reported here with its log, and the caller still gets whatever bytes the buffer
// holds.
Bytes gzip(const Bytes &in, int level)
{
    DataBuffer src, out;
    setBuffer(src, in);
    RecordingLog log;
    EXPECT_TRUE(Gzip::gzipData(src, level, out, log, nullptr)) << log.all();
    return toBytes(out);
}

Bytes pythonGzip(const Bytes &data)
{
    // With mtime=0 the same data gives the same member. No name is stored, so the header is
    // exactly ten bytes, which the tests rely on when they cut it off.
    return unframe(runPython(std::string(kPythonFraming) +
                                 "import gzip\nwrite_items([gzip.compress(read_items()[0], 6, mtime=0)])",
                             frame({data})))[0];
}

TEST(Gzip, EmptyInputIsTheTwentyByteMember)
{
    Bytes z = gzip({}, 6);
    // Ten header bytes, two of deflate data and eight of trailer. 03 00 is a final block with
    // fixed codes holding only the end-of-block code: 3 + 7 bits, padded to two bytes. CRC-32 and
    // size are both 0 for no data.
    EXPECT_EQ(z, Bytes({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 11, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    Unzipped back = unGzip(z);
    EXPECT_TRUE(back.ok) << back.log.all();
    EXPECT_TRUE(back.out.empty());
}

TEST(Gzip, OurMembersDecodeWithGzipCommandAtEveryLevel)
{
    // Text and binary samples, random bytes that hardly compress, and a single byte as the
    // shortest input that is not empty.
    std::vector<Bytes> inputs = {textSample(100000), binarySample(70000), randomBytes(30000, 4), Bytes(1, 'x')};
    for (const Bytes &data : inputs) {
        for (int level = 0; level <= 9; ++level) {
            Bytes z = gzip(data, level);
            int rc = -1;
            Bytes back = runPeer("gzip -dc", z, &rc);
            EXPECT_EQ(rc, 0) << level;
            EXPECT_TRUE(back == data) << "level " << level << " size " << data.size();
            Unzipped ours = unGzip(z);
            EXPECT_TRUE(ours.ok && ours.out == data) << level << ours.log.all();
        }
    }
}

TEST(Gzip, PeerMembersWithEveryHeaderFieldDecode)
{
    Bytes data = textSample(60000);
    int rc = -1;
    Bytes fromCommand = runPeer("gzip -9 -c", data, &rc);
    ASSERT_EQ(rc, 0);
    // python's member, its header rebuilt with FEXTRA, FNAME, FCOMMENT and
    // FHCRC set; the contents of those fields do not matter.
    Bytes plain = pythonGzip(data);
    // Flags 0x1E are 2 + 4 + 8 + 16: header CRC, extra field, name and comment. The extra field's
    // length 5, 0 is little-endian 5, for the five letters after it.
    Bytes full = {0x1F, 0x8B, 8, 0x1E, 0, 0, 0, 0, 0, 3, 5, 0, 'a', 'b', 'c', 'd', 'e'};
    for (char c : std::string("name.txt"))
        full.push_back(static_cast<uint8_t>(c));
    // The name has no length field; this zero ends it.
    full.push_back(0);
    for (char c : std::string("a comment"))
        full.push_back(static_cast<uint8_t>(c));
    // The zero ends the comment. 0x12 0x34 fills the header CRC's place and is not computed from
    // the header, so the decode passes only if a mismatch is tolerated.
    full.insert(full.end(), {0, 0x12, 0x34});
    // Skips python's own ten header bytes and keeps its deflate data and trailer.
    full.insert(full.end(), plain.begin() + 10, plain.end());
    for (const Bytes *z : {&fromCommand, &plain, &full}) {
        Unzipped r = unGzip(*z);
        EXPECT_TRUE(r.ok) << r.log.all();
        EXPECT_TRUE(r.out == data);
    }
    // The header reader leaves the source at the deflate data.
    const int64_t headerSize = static_cast<int64_t>(full.size() - (plain.size() - 10));
    MemoryDataSource source;
    source.setSourceData(full.data(), static_cast<uint32_t>(full.size()));
    RecordingLog log;
    // The header is 10 fixed bytes, 2 + 5 for the extra field, 9 for the name, 10 for the comment
    // and 2 for the CRC: 38. The returned count and the source position must both say so.
    EXPECT_EQ(Gzip::consumeGzipHeader(&source, 0, nullptr, log), headerSize);
    EXPECT_EQ(source.getPosition(), headerSize);
}

TEST(Gzip, EveryMemberInARowIsDecoded)
{
    Bytes a = textSample(40000), b = binarySample(5000);
    // Members from two writers and an empty one last, which adds no bytes, so the result is just a
    // followed by b.
    Bytes both = concat({gzip(a, 6), pythonGzip(b), gzip({}, 1)});
    Unzipped r = unGzip(both);
    ASSERT_TRUE(r.ok) << r.log.all();
    EXPECT_TRUE(r.out == concat({a, b}));
    int rc = -1;
    EXPECT_TRUE(runPeer("gzip -dc", both, &rc) == r.out);
    // Zero padding after the last member (tape blocks) is not a member.
    Unzipped padded = unGzip(concat({gzip(a, 6), Bytes(100, 0)}));
    EXPECT_TRUE(padded.ok) << padded.log.all();
    EXPECT_TRUE(padded.out == a);
    // A second member whose header is broken fails the whole.
    Unzipped broken = unGzip(concat({gzip(a, 6), {0x1F, 0x8B, 9, 0, 0, 0, 0, 0, 0, 3}}));
    // The second member has the right magic but method 9, so it must not pass for padding after a
    // good first member.
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.log.hasError("Invalid GZip compression method"));
}

TEST(Gzip, BadTrailersAndCutOffMembersFail)
{
    Bytes data = textSample(50000);
    Bytes z = gzip(data, 6);
    struct Case {
        const char *name;
        Bytes member;
        const char *error;
    };
    Bytes badCrc = z, badSize = z;
    // The trailer is CRC-32 then size, four little-endian bytes each. This changes the lowest CRC
    // byte; the next line flips the top bit of the size, so 50000 becomes 2147533648.
    badCrc[z.size() - 8] ^= 1;
    badSize[z.size() - 1] ^= 0x80;
    // Each member breaks at a different step, so the error text shows which check caught it.
    // Cutting 3 bytes leaves 5 of the 8 trailer bytes, cutting 8 leaves none, and "extra short"
    // announces 9 bytes but holds 2.
    std::vector<Case> cases = {
        {"crc", badCrc, "The gzip member's CRC-32 does not match its data."},
        {"isize", badSize, "The gzip member's size does not match its data."},
        {"trailer cut", Bytes(z.begin(), z.end() - 3), "The gzip member ends before its trailer."},
        {"no trailer", Bytes(z.begin(), z.end() - 8), "The gzip member ends before its trailer."},
        {"data cut", Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2)),
         "Deflate data ended before its final block."},
        {"header only", Bytes(z.begin(), z.begin() + 10), "Deflate data ended before its final block."},
        {"nine bytes", Bytes(z.begin(), z.begin() + 9), "Failed to read 1st 10 bytes."},
        {"zip", {0x50, 0x4B, 3, 4, 20, 0, 0, 0, 8, 0, 1, 2}, "Invalid GZip ID"},
        {"method 9", {0x1F, 0x8B, 9, 0, 0, 0, 0, 0, 0, 3, 3, 0}, "Invalid GZip compression method"},
        {"name unterminated", {0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3, 'a', 'b'}, "Failed to read original filename"},
        {"comment unterminated", {0x1F, 0x8B, 8, 0x10, 0, 0, 0, 0, 0, 3, 'a'}, "Failed to read comment"},
        {"extra short", {0x1F, 0x8B, 8, 4, 0, 0, 0, 0, 0, 3, 9, 0, 1, 2}, "Failed to read extra field"},
        {"hcrc short", {0x1F, 0x8B, 8, 2, 0, 0, 0, 0, 0, 3, 1}, "Failed to read CRC"},
    };
    for (const Case &c : cases) {
        Unzipped r = unGzip(c.member);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.log.hasError(c.error)) << c.name << "\n" << r.log.all();
        // Starts at 0, the value that fails the check below, so a run that never sets it cannot
        // pass as a refusal.
        int rc = 0;
        runPeer("gzip -dc 2>/dev/null", c.member, &rc);
        EXPECT_NE(rc, 0) << "gzip accepts " << c.name;
    }
    // Ten bytes are enough for the fixed header to be read, so it is the ID check that fails and
    // logs the bytes it saw.
    Unzipped zip = unGzip({0x50, 0x4B, 3, 4, 20, 0, 0, 0, 8, 0});
    // rfind with position 0 matches only at the start, so the logged hex must begin with 504B.
    EXPECT_EQ(zip.log.data("initialBytes").rfind("504B", 0), 0u) << zip.log.all();
}

// The standard output of a shell pipeline, read in pieces of at most `piece`
// bytes; like ClsStream and sockets it cannot seek.
class PipeSource : public DataSource {
public:
    // If popen fails the pipe is null, and the source then reads as empty and already ended.
    PipeSource(const std::string &command, uint32_t piece) : m_pipe(popen(command.c_str(), "r")), m_piece(piece) {}
    ~PipeSource() override
    {
        if (m_pipe)
            pclose(m_pipe);
    }
    // Gives at most the smaller of maxCount and the piece size. The end is reported only by a read
    // that finds nothing, so the last data bytes arrive with eos still false.
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &eos, _zdIoParams &, uint32_t,
                   LogBase &) override
    {
        numRead = 0;
        if (!m_pipe || m_eos) {
            eos = true;
            return true;
        }
        // Reads the descriptor directly, past stdio's buffer, so a call returns what the pipe has
        // ready and may give less than a full piece.
        const ssize_t got = read(fileno(m_pipe), dest, maxCount < m_piece ? maxCount : m_piece);
        // Zero means the pipe has ended and counts as success; a negative count is a failed read
        // and returns false. Both stop further reading.
        m_eos = got <= 0;
        numRead = got > 0 ? static_cast<uint32_t>(got) : 0;
        eos = m_eos;
        return got >= 0;
    }
    bool endOfStream() override { return m_eos; }

private:
    FILE *m_pipe;
    uint32_t m_piece;
    bool m_eos = false;
};

TEST(Gzip, MembersFromASourceThatCannotSeek)
{
    struct Case {
        const char *name;
        const char *pipeline;
        const char *expected;  // the command whose output the members hold; null: must fail
    };
    // The expected bytes come from running the second command, so "two members" must join a and bc
    // into abc. In the last case head drops 3 bytes, leaving 5 of the 8 trailer bytes.
    const Case cases[] = {
        {"hello", "printf 'hello world\\n' | gzip -c", "printf 'hello world\\n'"},
        {"two members", "(printf a | gzip -c; printf bc | gzip -9c)", "printf abc"},
        {"zero padding", "(printf x | gzip -c; head -c 100 /dev/zero)", "printf x"},
        {"large", "seq 1 60000 | gzip -c", "seq 1 60000"},
        {"trailer cut", "printf 'hello world\\n' | gzip -c | head -c -3", nullptr},
    };
    for (const Case &c : cases)
        for (uint32_t piece : {1u, 7u, 65536u}) {
            // The pipeline is started anew for each piece size, as its output can be read only
            // once. Pieces of 1 and 7 bytes split header fields and trailers across reads.
            PipeSource source(c.pipeline, piece);
            DataBuffer out;
            OutputDataBuffer sink(&out);
            RecordingLog log;
            const bool ok = Gzip::unGzipSource(&source, &sink, nullptr, log, 0, 0);
            if (!c.expected) {
                EXPECT_FALSE(ok) << c.name;
                EXPECT_TRUE(log.hasError("The gzip member ends before its trailer.")) << c.name << log.all();
                continue;
            }
            int rc = -1;
            const Bytes expected = runPeer(c.expected, {}, &rc);
            EXPECT_TRUE(ok) << c.name << " piece " << piece << "\n" << log.all();
            EXPECT_TRUE(toBytes(out) == expected) << c.name << " piece " << piece;
        }
}

TEST(Gzip, OutputLimitCoversAllMembers)
{
    Bytes zeros(400000, 0);
    // Each member alone stays below the limit of 600000; only their sum of 800000 goes over it, so
    // a count restarted at each member would miss it.
    Bytes two = concat({gzip(zeros, 9), gzip(zeros, 9)});
    Unzipped bomb = unGzip(two, 600000);
    EXPECT_FALSE(bomb.ok);
    EXPECT_TRUE(bomb.log.hasError("decompressed output exceeds the limit set for it")) << bomb.log.all();
    EXPECT_LE(bomb.out.size(), 600000u);
    // A limit equal to the output size is not exceeded, so this must succeed.
    Unzipped fits = unGzip(two, 800000);
    EXPECT_TRUE(fits.ok) << fits.log.all();
    EXPECT_EQ(fits.out.size(), 800000u);
}

TEST(Gzip, HeaderFieldsAndTheExtraFieldLimit)
{
    XString name("a.txt"), comment("remark");
    DataBuffer extra;
    // 65535 is the largest length the two-byte XLEN field can hold.
    Bytes maxExtra = randomBytes(65535, 6);
    setBuffer(extra, maxExtra);
    DataBuffer header;
    RecordingLog log;
    ASSERT_TRUE(Gzip::writeGzipHeader(header, name, false, nullptr, extra, comment, log));
    Bytes h = toBytes(header);
    // 10 fixed bytes, 2 of XLEN, the extra field, then "a.txt" and "remark" each with its ending
    // zero: 65560 in all.
    ASSERT_EQ(h.size(), 10u + 2 + 65535 + 6 + 7);
    // 0x1C is 4 + 8 + 16: extra field, name and comment, with no header CRC.
    EXPECT_EQ(h[3], 0x1C);
    EXPECT_EQ(h[10], 0xFF);
    EXPECT_EQ(h[11], 0xFF);
    // The header is accepted by python as the start of a member.
    Bytes q = gzip({'q'}, 6);
    // Our plain member has a ten-byte header; the long header takes its place before the same
    // deflate data and trailer.
    Bytes member = concat({h, Bytes(q.begin() + 10, q.end())});
    Bytes back = unframe(runPython(std::string(kPythonFraming) + "import gzip\nwrite_items([gzip.decompress(read_items()[0])])",
                                   frame({member})))[0];
    EXPECT_EQ(back, Bytes({'q'}));
    // One byte more cannot be described by XLEN: refused, nothing written.
    Bytes tooLong = randomBytes(70000, 6);
    setBuffer(extra, tooLong);
    DataBuffer refused;
    EXPECT_FALSE(Gzip::writeGzipHeader(refused, name, false, nullptr, extra, comment, log));
    EXPECT_EQ(refused.getSize(), 0u);
}

TEST(Gzip, FilesAndTheirName)
{
    TempDir dir;
    Bytes data = textSample(90000);
    std::string in = dir.file("a.txt"), gz = dir.file("a.txt.gz"), back = dir.file("back.txt");
    ASSERT_TRUE(writeFile(in, data));
    // The first entry is the access time and the second the modification time; a fixed value lets
    // the header's time be checked exactly.
    struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimes(in.c_str(), times), 0);
    RecordingLog log;
    ASSERT_TRUE(Gzip::gzipFile(in.c_str(), gz.c_str(), nullptr, log)) << log.all();
    Bytes z = readFile(gz);
    // Stops here if the member is too short for the indexing below, which reaches up to byte 16.
    ASSERT_GT(z.size(), 16u);
    EXPECT_EQ(z[3], 0x08);
    // The time is little-endian: 1700000000 is 0x6553F100, stored as 00 F1 53 65. The cast keeps
    // the shift by 24 out of signed int.
    EXPECT_EQ(z[4] | (z[5] << 8) | (z[6] << 16) | (uint32_t(z[7]) << 24), 1700000000u);
    // Only the file name is stored, without its folder. The length 6 is given so that the ending
    // zero is compared too.
    EXPECT_EQ(std::string(z.begin() + 10, z.begin() + 16), std::string("a.txt\0", 6));
    int rc = -1;
    EXPECT_TRUE(runPeer("gzip -dc", z, &rc) == data);

    ASSERT_TRUE(Gzip::unGzipFile(gz.c_str(), back.c_str(), log, nullptr)) << log.all();
    EXPECT_TRUE(readFile(back) == data);
    DataBuffer mem;
    ASSERT_TRUE(Gzip::unGzipFileToData(gz.c_str(), mem, log, nullptr));
    EXPECT_TRUE(toBytes(mem) == data);
    EXPECT_FALSE(Gzip::unGzipFileToData(dir.file("missing.gz").c_str(), mem, log, nullptr));
}

TEST(Gzip, InPlaceKeepsThePrefixAndReplacesOnlyOnSuccess)
{
    TempDir dir;
    Bytes prefix = randomBytes(100, 7), data = binarySample(80000);
    std::string path = dir.file("download.bin");
    RecordingLog log;

    // The first 100 bytes are not gzip data, so decoding has to begin at the offset and copy them
    // unchanged.
    ASSERT_TRUE(writeFile(path, concat({prefix, pythonGzip(data)})));
    ASSERT_TRUE(Gzip::inPlaceUnGzipFile(path.c_str(), 100, log, nullptr)) << log.all();
    EXPECT_TRUE(readFile(path) == concat({prefix, data}));
    EXPECT_FALSE(fileExists(path + ".tmp"));

    // Not gzip, cut short, or a prefix longer than the file: the file stays
    // as it was and no temporary file is left.
    Bytes z = pythonGzip(data);
    // In order: no magic at all, a trailer without its size field, deflate data cut in the middle,
    // and a start 10 bytes past the end of the file.
    std::vector<std::pair<Bytes, int64_t>> failing = {
        {textSample(5000), 0},
        {Bytes(z.begin(), z.end() - 4), 0},
        {Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2)), 0},
        {z, static_cast<int64_t>(z.size()) + 10},
    };
    for (const auto &[content, start] : failing) {
        // The file is written anew for each case, so a file damaged by one case cannot affect the
        // next.
        ASSERT_TRUE(writeFile(path, content));
        EXPECT_FALSE(Gzip::inPlaceUnGzipFile(path.c_str(), start, log, nullptr));
        EXPECT_TRUE(readFile(path) == content);
        EXPECT_FALSE(fileExists(path + ".tmp"));
    }
}

} // namespace
