#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "os/io/BufferedOutput.h"
#include "os/io/DataSource.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/OutputFile.h"
#include "os/io/OutputNull.h"
#include "os/time/UnixTime64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Records every block that reaches writeRaw; can be told to fail.
class RecordingSink : public _zdOutput {
public:
    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &, LogBase &) override
    {
        if (fail)
            return false;
        blocks.push_back(count);
        data.append(reinterpret_cast<const char *>(bytes), count);
        return true;
    }
    std::vector<uint32_t> blocks;
    std::string data;
    bool fail = false;
};

class XorTransform : public OutputTransform {
public:
    bool transform(unsigned char *bytes, uint32_t count, LogBase &) override
    {
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] ^= 0xFF;
        return true;
    }
};

using ostest::text;

TEST(DataSource, PlainSourceIsEmptyAndMemorySourceCounts)
{
    DataSource plain;
    RecordingLog log;
    _zdIoParams params;
    unsigned char buf[8];
    uint32_t n = 7;
    bool eos = false;
    EXPECT_TRUE(plain.readChunk(buf, 8, n, eos, params, 0, log));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(eos);
    EXPECT_TRUE(plain.endOfStream());
    EXPECT_FALSE(plain.seekAbsolute(1, log));
    EXPECT_EQ(plain.getPosition(), 0);

    MemoryDataSource src;
    src.setSourceData(reinterpret_cast<const unsigned char *>("123456789"), 9);
    src.m_computeCrc = true;
    unsigned char out[4];
    while (!src.endOfStream())
        ASSERT_TRUE(src.readSource(out, 4, n, eos, params, 0, log));
    EXPECT_EQ(src.getCrc(), 0xCBF43926u);
    EXPECT_EQ(src.getByteCount(), 9u);
    src.rewindSource();
    uint32_t crc = 0;
    uint64_t count = 0;
    ASSERT_TRUE(src.crc32OfRest(crc, count, nullptr, log));
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(src.getByteCount(), 9u);
}

TEST(DataSource, CopiesIntoSinks)
{
    RecordingLog log;
    _zdIoParams params;
    MemoryDataSource done;
    RecordingSink sink;
    uint64_t copied = 99;
    EXPECT_TRUE(done.copyToOutput(sink, copied, params, 0, log));
    EXPECT_EQ(copied, 0u);
    EXPECT_TRUE(sink.blocks.empty());

    std::string bytes(60, 'q');
    MemoryDataSource sixty;
    sixty.setSourceData(reinterpret_cast<const unsigned char *>(bytes.data()), 60);
    EXPECT_FALSE(sixty.copyNBytesToOutput(sink, 100, params, 0, log));
    EXPECT_TRUE(log.hasError("Data source did not contain the full amount expected."));
    EXPECT_EQ(sink.data, bytes);

    std::string big(50000, 'b');
    MemoryDataSource src;
    src.setSourceData(reinterpret_cast<const unsigned char *>(big.data()), 50000);
    DataBuffer db;
    OutputDataBuffer out(&db);
    ASSERT_TRUE(src.copyToOutput(out, copied, params, 0, log));
    EXPECT_EQ(copied, 50000u);
    EXPECT_EQ(text(db), big);

    MemoryDataSource ten;
    ten.setSourceData(reinterpret_cast<const unsigned char *>(big.data()), 10);
    ten.seekAbsolute(20, log);
    EXPECT_EQ(ten.getPosition(), 10);
    ten.seekRelative(-30, log);
    EXPECT_EQ(ten.getPosition(), 0);
    EXPECT_TRUE(ten.discardBytes(4, params, log));
    EXPECT_EQ(ten.getPosition(), 4);
    unsigned char chunk[20];
    uint32_t n = 0;
    bool eos = false;
    ASSERT_TRUE(ten.readChunk(chunk, 20, n, eos, params, 0, log));
    EXPECT_EQ(n, 6u);
    EXPECT_TRUE(eos);

    MemoryDataSource values;
    const unsigned char block[] = {1, 2, 3, 4, 5, 6};
    values.setSourceData(block, 6);
    EXPECT_TRUE(values.skipPastUint32(0x06050403u, log));
    EXPECT_EQ(values.getPosition(), 6);
    zandrel::StringBuffer none;
    values.takeStringBuffer(none);
    EXPECT_TRUE(values.endOfStream());
}

TEST(FileDataSource, ReadsSeeksAndSearches)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    _zdIoParams params;
    FileDataSource closed;
    EXPECT_TRUE(closed.endOfStream());
    EXPECT_EQ(closed.getPosition(), -1);
    EXPECT_EQ(closed.getFileSize64(log), -1);
    unsigned char buf[16];
    uint32_t n = 0;
    bool eos = false;
    EXPECT_FALSE(closed.readChunk(buf, 16, n, eos, params, 0, log));
    EXPECT_FALSE(closed.seekRelative(1, log));
    EXPECT_TRUE(log.hasError("Cannot fseek relative, file already closed."));

    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += char('a' + i % 26);
    ostest::writeFile(dir.file("f.bin"), content);
    FileDataSource src;
    ASSERT_TRUE(src.openFileUtf8(dir.file("f.bin").c_str(), log));
    DataBuffer db;
    ASSERT_TRUE(src._readSourceDb(db, eos, params, 0, 0, log));
    EXPECT_EQ(db.getSize(), 1u);
    ASSERT_TRUE(src._readSourceDb(db, eos, params, 100000, 0, log));
    EXPECT_EQ(db.getSize(), 1u + 65536u);
    ASSERT_TRUE(src.seekRelative(-65000, log));  // reopens, then moves to the new position
    ASSERT_TRUE(src.readChunk(buf, 4, n, eos, params, 0, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 4), content.substr(537, 4));
    ASSERT_TRUE(src.discardBytes(200000, params, log));
    EXPECT_EQ(src.getPosition(), 541 + 200000);

    const unsigned char six[] = {1, 2, 3, 4, 5, 6};
    ostest::writeFile(dir.file("six"), std::string(reinterpret_cast<const char *>(six), 6));
    FileDataSource s6;
    ASSERT_TRUE(s6.openFileUtf8(dir.file("six").c_str(), log));
    EXPECT_TRUE(s6.skipPastUint32(0x06050403u, log));
    EXPECT_EQ(s6.getPosition(), 6);
    s6.rewindSource();
    EXPECT_FALSE(s6.skipPastUint32(0x07060504u, log));
    EXPECT_EQ(s6.getPosition(), 6);

    // A value across the 20,000-byte read boundary.
    std::string straddle(30000, '\0');
    std::memcpy(&straddle[19998], "\x11\x22\x33\x44", 4);
    ostest::writeFile(dir.file("straddle"), straddle);
    FileDataSource s;
    ASSERT_TRUE(s.openFileUtf8(dir.file("straddle").c_str(), log));
    EXPECT_TRUE(s.skipPastUint32(0x44332211u, log));
    EXPECT_EQ(s.getPosition(), 20002);
    ostest::writeFile(dir.file("three"), "abc");
    FileDataSource s3;
    ASSERT_TRUE(s3.openFileUtf8(dir.file("three").c_str(), log));
    EXPECT_FALSE(s3.skipPastUint32(0, log));
    RecordingLog missingLog;
    EXPECT_FALSE(s3.openFileUtf8(dir.file("missing").c_str(), missingLog));
    EXPECT_TRUE(missingLog.hasError("Failed to open file data source."));
}

TEST(Output, WrapperCountsChecksumsAndTransforms)
{
    RecordingLog log;
    _zdIoParams params;
    RecordingSink sink;
    EXPECT_TRUE(sink.writeBytes("x", 0, params, log));
    EXPECT_TRUE(sink.blocks.empty());
    sink.m_computeAdler = true;
    ASSERT_TRUE(sink.writeBytes("abc", 3, params, log));
    EXPECT_EQ(sink.m_adler32, 0x024D0127u);
    EXPECT_EQ(sink.m_byteCount, 3u);
    ASSERT_TRUE(sink.writeUInt32LE(0x01020304u, params, log));
    EXPECT_EQ(sink.data.substr(3), std::string("\x04\x03\x02\x01", 4));

    RecordingSink t;
    t.setTransform(new XorTransform);
    std::string five(5000, '\x0F');
    ASSERT_TRUE(t.writeBytes(five.data(), 5000, params, log));
    EXPECT_EQ(t.blocks, (std::vector<uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(t.data, std::string(5000, '\xF0'));

    RecordingSink failing;
    failing.fail = true;
    EXPECT_FALSE(failing.writeBytes("abc", 3, params, log));
    EXPECT_TRUE(failing.m_writeFailed);
    EXPECT_EQ(failing.m_byteCount, 0u);
    EXPECT_TRUE(log.hasError("Failed to write bytes."));

    _zdOutput base;
    EXPECT_TRUE(base.writeBytes("abcd", 4, params, log));
    EXPECT_EQ(base.getPosition(), 0);
    EXPECT_EQ(base.m_byteCount, 4u);

    OutputNull nul;
    nul.writeBytes("0123456789", 10, params, log);
    nul.writeBytes(five.data(), 20, params, log);
    EXPECT_EQ(nul.getPosition(), 30);
    nul.seekAbsolute(5, log);
    nul.writeBytes("abc", 3, params, log);
    EXPECT_EQ(nul.getPosition(), 8);
    nul.resetOutput(log);
    EXPECT_EQ(nul.getPosition(), 0);
}

TEST(OutputFile, OpensResetsAndTimes)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    _zdIoParams params;
    ostest::writeFile(dir.file("old"), "previous content");
    {
        std::unique_ptr<OutputFile> f(OutputFile::createNewFile(dir.file("old").c_str(), log));
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->writeBytes("abc", 3, params, log));
    }
    EXPECT_EQ(ostest::readFile(dir.file("old")), "abc");

    ostest::writeFile(dir.file("ten"), "0123456789");
    {
        bool ok = false;
        int32_t kind = -1;
        OutputFile f(dir.file("ten").c_str(), 2, ok, kind, log);
        ASSERT_TRUE(ok);
        EXPECT_EQ(kind, 0);
        ASSERT_TRUE(f.writeBytes("abcde", 5, params, log));
    }
    EXPECT_EQ(std::filesystem::file_size(dir.file("ten")), 15u);

    std::unique_ptr<OutputFile> r(OutputFile::createNewFile(dir.file("reset").c_str(), log));
    EXPECT_TRUE(r->resetOutput(log));
    std::string hundred(100, 'h');
    ASSERT_TRUE(r->writeBytes(hundred.data(), 100, params, log));
    ASSERT_TRUE(r->resetOutput(log));
    EXPECT_EQ(std::filesystem::file_size(dir.file("reset")), 0u);
    EXPECT_EQ(r->getPosition(), 0);

    OutputFile unnamed;
    UnixTime64 t;
    EXPECT_FALSE(unnamed.setFileTime(t, &log));
    EXPECT_TRUE(log.hasError("Cannot set file time because output file path is empty. (1a)"));
}

TEST(OutputDataBuffer, WritesAtItsIndex)
{
    RecordingLog log;
    _zdIoParams params;
    DataBuffer db;
    db.append("0123456789", 10);
    OutputDataBuffer out(&db);
    ASSERT_TRUE(out.writeBytes("abcde", 5, params, log));
    EXPECT_EQ(db.getSize(), 15u);
    EXPECT_EQ(out.getPosition(), 15);

    DataBuffer d2;
    d2.append("0123456789", 10);
    OutputDataBuffer o2(&d2);
    ASSERT_TRUE(o2.seekAbsolute(3, log));
    ASSERT_TRUE(o2.writeBytes("WXYZ", 4, params, log));
    EXPECT_EQ(text(d2), "012WXYZ789");
    std::string twenty(20, 't');
    ASSERT_TRUE(o2.seekAbsolute(3, log));
    ASSERT_TRUE(o2.writeBytes(twenty.data(), 20, params, log));
    EXPECT_EQ(d2.getSize(), 23u);

    DataBuffer d3;
    d3.append("0123456789", 10);
    OutputDataBuffer o3(&d3);
    ASSERT_TRUE(o3.seekAbsolute(20, log));
    ASSERT_TRUE(o3.writeBytes("zz", 2, params, log));
    EXPECT_EQ(text(d3), std::string("0123456789") + std::string(10, '\0') + "zz");
    EXPECT_FALSE(o3.seekAbsolute(int64_t(1) << 32, log));
}

TEST(OutputDataBuffer, ReroutesToAFileAndRefusesToWrapPastFourGigabytes)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    _zdIoParams params;
    DataBuffer db;
    OutputDataBuffer out(&db);
    out.setRerouteFile(100, dir.file("overflow.bin").c_str());
    std::string sixty(60, '6'), fifty(50, '5');
    ASSERT_TRUE(out.writeBytes(sixty.data(), 60, params, log));
    ASSERT_TRUE(out.writeBytes(fifty.data(), 50, params, log));
    EXPECT_TRUE(out.wasRerouted());
    EXPECT_EQ(db.getSize(), 0u);
    EXPECT_EQ(out.getPosition(), 110);
    EXPECT_TRUE(log.hasInfo("Rerouting in-memory output to file because of size."));
    out.clearReroute();
    EXPECT_EQ(ostest::readFile(dir.file("overflow.bin")), sixty + fifty);

    // An index just below 4 GB: the old 32-bit sum wrapped to a small size and
    // copied past the block; now the write fails cleanly.
    DataBuffer near;
    OutputDataBuffer o(&near);
    o.setDataBuffer(&near);
    ASSERT_TRUE(o.seekAbsolute(0xFFFFFFF0ll, log));
    std::string hundred(100, 'x');
    EXPECT_FALSE(o.writeBytes(hundred.data(), 100, params, log));
    EXPECT_TRUE(log.hasError("Failed to allocate memory for output data buffer."));
    EXPECT_FALSE(o.writeBytes("a", 1, params, log));
}

TEST(BufferedOutput, PassesOnInLargeBlocks)
{
    RecordingLog log;
    RecordingSink target;
    BufferedOutput b;
    b.setTarget(&target);
    for (int i = 0; i < 4095; ++i)
        ASSERT_TRUE(b.putByte(uint8_t(i), nullptr));
    EXPECT_TRUE(target.blocks.empty());
    ASSERT_TRUE(b.putByte(0xAA, nullptr));
    EXPECT_EQ(target.blocks, std::vector<uint32_t>{4096});
    b.putByte(1, nullptr);
    b.writeItems("xyz", 1, 3, nullptr);
    ASSERT_TRUE(b.flush(nullptr));
    EXPECT_EQ(target.blocks, (std::vector<uint32_t>{4096, 4}));
    EXPECT_EQ(b.bytesIn(), 4100u);
    b.setFlushThreshold(10);
    std::string many(150, 'm');
    b.writeItems(many.data(), 1, 99, nullptr);
    EXPECT_EQ(target.blocks.size(), 2u);
    b.writeItems(many.data(), 1, 2, nullptr);
    EXPECT_EQ(target.blocks.size(), 3u);
}

} // namespace
