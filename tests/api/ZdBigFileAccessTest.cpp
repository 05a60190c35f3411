/*
 * Tests chunked reading from files larger than 32-bit offsets can address. A sparse 5 GiB file
 * with a few markers stands for the large input, and Python reads the same ranges as an
 * independent reference. The other tests cover refused ranges, the one-way life of the object from
 * open to close, and the alignment of the memory that receives the chunks. Since readChunk appends
 * to its target, a test that wants only one chunk starts with an empty byte data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/ZdBigFileAccess.h"
#include "api/ZdByteData.h"
#include "tests/api/ApiPeer.h"
#include "tests/support/TempDir.h"

namespace {

// The cast comes before the shift, so this and the products below are computed in 64 bits; 5 GiB
// is 5368709120.
constexpr int64_t kGiB = int64_t(1) << 30;
constexpr int64_t kSize = 5 * kGiB;

std::string contentOf(ZdByteData &d) { return std::string(reinterpret_cast<const char *>(d.getData()), d.getSize()); }

// A sparse 5 GiB file with a marker at each offset that matters: the start,
// across the 4 GiB line, above it and at the end.
struct SparseFile {
    // Must stay above path, whose initializer uses it: members are initialized in the order of
    // their declaration.
    zdtest::TempDir dir;
    std::string path = dir.file("big.bin");

    SparseFile()
    {
        {
            // The inner block closes the stream, so that everything is written out before the file
            // is resized.
            std::ofstream out(path, std::ios::binary);
            const std::pair<int64_t, std::string> marks[] = {
                {0, "head"}, {4 * kGiB - 3, "across-4GiB"}, {4 * kGiB + 12345, "above"}, {kSize - 4, "tail"}};
            for (const auto &[offset, text] : marks) {
                // Seeking past the end and writing leaves a gap that reads as zeros, so only the
                // markers need real data. "across-4GiB" starts 3 bytes below the line and puts its
                // other 8 above it.
                out.seekp(offset);
                out.write(text.data(), std::streamsize(text.size()));
            }
        }
        std::filesystem::resize_file(path, uint64_t(kSize));
    }

    std::string pythonRead(int64_t offset, int count) const
    {
        // A single Python expression: the tuple seeks first, then reads, and [1] picks the bytes.
        // The path goes in between single quotes, so it must not contain a quote or a backslash.
        return pyBytes("(lambda f: (f.seek(" + std::to_string(offset) + "), f.read(" + std::to_string(count) +
                       "))[1])(open('" + path + "', 'rb'))");
    }
};

} // namespace

TEST(ZdBigFileAccess, ChunksAbove4GiBEqualWhatPythonReads)
{
    SparseFile file;
    ZdBigFileAccess big;
    ASSERT_TRUE(big.openFile(file.path.c_str()));
    EXPECT_EQ(big.getFileSize(), kSize);
    // The second range runs from 8 bytes below 4 GiB to 24 above and so holds the whole marker.
    // The third begins 345 bytes before "above". The last two end exactly at the end of the file.
    const std::pair<int64_t, int> reads[] = {
        {0, 16}, {4 * kGiB - 8, 32}, {4 * kGiB + 12000, 4096}, {kSize - 4, 4}, {kSize - 1 * 1024 * 1024, 1024 * 1024}};
    for (const auto &[offset, count] : reads) {
        ZdByteData chunk;
        ASSERT_TRUE(big.readChunk(offset, count, chunk)) << offset;
        EXPECT_EQ(contentOf(chunk), file.pythonRead(offset, count)) << offset;
    }
}

TEST(ZdBigFileAccess, ReadsAppendAndRefuseWhatTheFileDoesNotHold)
{
    SparseFile file;
    ZdBigFileAccess big;
    ASSERT_TRUE(big.openFile(file.path.c_str()));
    ZdByteData d;
    ASSERT_TRUE(big.readChunk(0, 4, d));
    ASSERT_TRUE(big.readChunk(kSize - 4, 4, d));
    EXPECT_EQ(contentOf(d), "headtail");

    // No bytes, a negative count, a negative offset, a start at the very end, and a range that
    // runs 2 bytes past it. The last is refused as a whole, not cut to the 2 bytes available.
    const struct {
        int64_t offset;
        int count;
    } refused[] = {{0, 0}, {0, -1}, {-1, 4}, {kSize, 1}, {kSize - 2, 4}};
    for (const auto &r : refused) {
        EXPECT_FALSE(big.readChunk(r.offset, r.count, d)) << r.offset << " " << r.count;
        // Still "headtail": a refused read leaves what was there before untouched.
        EXPECT_EQ(d.getSize(), 8u);
    }
}

TEST(ZdBigFileAccess, OpeningFailsAndClosingIsForGood)
{
    zdtest::TempDir dir;
    ZdBigFileAccess big;
    EXPECT_FALSE(big.openFile(""));
    EXPECT_FALSE(big.openFile(nullptr));
    EXPECT_FALSE(big.openFile(dir.file("missing").c_str()));
    EXPECT_EQ(big.getFileSize(), 0);

    const std::string small = dir.file("small");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below.
    std::ofstream(small) << "0123456789";
    ASSERT_TRUE(big.openFile(small.c_str()));
    EXPECT_EQ(big.getFileSize(), 10);
    ZdByteData d;
    // Offsets 8 and 9 are the last two of ten bytes, so a range may end exactly at the file's end.
    EXPECT_TRUE(big.readChunk(8, 2, d));
    EXPECT_EQ(contentOf(d), "89");

    EXPECT_TRUE(big.closeFile());
    EXPECT_FALSE(big.closeFile());
    EXPECT_EQ(big.getFileSize(), 0);
    // The same path opened a moment ago; after closeFile the object no longer accepts it, so
    // another file needs a new object.
    EXPECT_FALSE(big.openFile(small.c_str()));
    EXPECT_FALSE(big.readChunk(0, 1, d));
}

// Chunks land in blocks that start on a cache line, on a page from 64 KiB on,
// in a fresh byte data and in one emptied and read into again; a heap block
// of 1 MiB starts 16 bytes past one, where the kernel copies 3x slower.
TEST(ZdBigFileAccess, ChunksLandInAlignedBlocks)
{
    zdtest::TempDir dir;
    const std::string path = dir.file("chunks.bin");
    std::string content(2u << 20, '\0');
    // i * 13 alone would repeat every 256 bytes. Adding i / 509 shifts the pattern as it goes, so
    // data from the wrong offset is more likely to show.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 13 + i / 509);
    std::ofstream(path, std::ios::binary) << content;
    ZdBigFileAccess big;
    ASSERT_TRUE(big.openFile(path.c_str()));
    ZdByteData reused;
    for (int count : {100, 4096, 65536, 1 << 20}) {
        SCOPED_TRACE(count);
        const uintptr_t align = count >= 65536 ? 4096 : 64;
        ZdByteData fresh;
        // Without this the next chunk would be appended to the previous one, and both the content
        // and the alignment check would concern the wrong bytes.
        reused.clear();
        for (ZdByteData *d : {&fresh, &reused}) {
            // 777 is a multiple of neither 64 nor 4096, so the alignment must come from the memory
            // block and not from the file offset. The largest read still ends inside the 2 MiB
            // file.
            ASSERT_TRUE(big.readChunk(777, count, *d));
            // Compared inside EXPECT_TRUE, so a failure does not print up to 1 MiB of binary text.
            EXPECT_TRUE(contentOf(*d) == content.substr(777, size_t(count)));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(d->getData()) % align, 0u);
        }
    }
}
