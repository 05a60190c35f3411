/*
 * Checks DataBuffer's file loads and saves: whole files, chunks by offset and count, and files
 * made of a length-prefixed header and a body. Inputs are written through TempFile and loaded back
 * by path, then compared byte for byte with what went in. Failing loads are judged by the return
 * value and, in several cases, by the text they leave in a logger. The last test looks at where
 * the loaded block lies in memory.
 */
#include "core/buffers/DataBuffer.h"

#include <gtest/gtest.h>

#include "tests/core/StringTestSupport.h"
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "core/log/ZdLogger.h"

namespace {

std::string bytesOf(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

// A header-plus-body file: the 4-byte little-endian header length, the header, the body.
std::string headerFile(uint32_t declared, const std::string &header, const std::string &body)
{
    unsigned char len[4];
    storeUint32(true, declared, len);
    return std::string(reinterpret_cast<char *>(len), 4) + header + body;
}

bool logHas(_zdLogger &log, const char *text)
{
    StringBuffer sb;
    log.getText(sb);
    return sb.containsSubstring(text);
}

} // namespace

TEST(DataBufferFile, WholeFiles)
{
    TempFile f("whole", "content");
    DataBuffer db;
    // Old content shows whether a load replaces or appends: appending would give "oldcontent".
    db.appendStr("old");
    EXPECT_TRUE(db.loadFile(f.path.c_str(), nullptr));
    EXPECT_EQ(bytesOf(db), "content");

    TempFile empty("empty", "");
    // An empty file is a success, and the buffer that held "content" must end with a null data
    // pointer, not just size 0.
    EXPECT_TRUE(db.loadFile(empty.path.c_str(), nullptr));
    EXPECT_EQ(db.getSize(), 0u);
    EXPECT_EQ(db.getData(), nullptr);

    _zdLogger log;
    EXPECT_FALSE(db.loadFile("/nonexistent/file", &log));
    EXPECT_TRUE(db.isEmpty());
    EXPECT_TRUE(logHas(log, "Failed to open for read."));

    TempFile out("out", "");
    DataBuffer data;
    // The explicit length carries the zero byte; a save that stopped at it would write one byte,
    // not three.
    data.append("a\0b", 3);
    EXPECT_TRUE(data.saveToFile(out.path.c_str(), nullptr));
    EXPECT_TRUE(db.loadFile(out.path.c_str(), nullptr));
    EXPECT_TRUE(db.equals(data));
}

TEST(DataBufferFile, Chunks)
{
    TempFile f("chunk", "0123456789");
    DataBuffer db;
    _zdLogger log;
    EXPECT_TRUE(db.loadFileChunk(f.path.c_str(), 3, 4, log));
    EXPECT_EQ(bytesOf(db), "3456");
    // Only three of the ten bytes lie past offset 7, so the count of 100 is cut to 3 and the load
    // still succeeds.
    EXPECT_TRUE(db.loadFileChunk(f.path.c_str(), 7, 100, log));
    EXPECT_EQ(bytesOf(db), "789");
    // An offset equal to the file size is a failure, not an empty chunk.
    EXPECT_FALSE(db.loadFileChunk(f.path.c_str(), 10, 1, log));
    EXPECT_FALSE(db.loadFileChunk(f.path.c_str(), -1, 1, log));
    EXPECT_FALSE(db.loadFileChunk(f.path.c_str(), 0, 0, log));
}

TEST(DataBufferFile, HeaderPlusBody)
{
    // The declared length counts its own 4 bytes: 20 - 4 = 16 header bytes, and the body starts at
    // file offset 20.
    TempFile good("hdr", headerFile(20, std::string(16, 'H'), std::string(10, 'B')));
    DataBuffer body, header;
    EXPECT_TRUE(body.loadFileWithHeader(good.path.c_str(), header, 100, nullptr));
    EXPECT_EQ(bytesOf(header), std::string(16, 'H'));
    EXPECT_EQ(bytesOf(body), std::string(10, 'B'));

    DataBuffer only;
    EXPECT_TRUE(only.loadFileHeader(good.path.c_str(), 100, nullptr));
    EXPECT_EQ(bytesOf(only), std::string(16, 'H'));

    struct Bad {
        std::string content;
        uint32_t maxHeader;
        const char *message;
    } bad[] = {
        {headerFile(4, "", "body"), 100, "Invalid header size"},
        {headerFile(20, std::string(16, 'H'), ""), 10, "Invalid header size"},
        {headerFile(40, "short", ""), 100, "Invalid header size"}, // longer than the file
        {"ab", 100, "File is empty or too small"},                  // shorter than the length field
        {"", 100, "File is empty or too small"},
    };
    for (const Bad &b : bad) {
        TempFile f("bad", b.content);
        _zdLogger log;
        DataBuffer db, h;
        db.appendStr("old");
        EXPECT_FALSE(db.loadFileWithHeader(f.path.c_str(), h, b.maxHeader, &log)) << b.message;
        EXPECT_TRUE(db.isEmpty());
        EXPECT_TRUE(logHas(log, b.message)) << b.message;
        // A second log, so the message found below must come from loadFileHeader and not from the
        // load above.
        _zdLogger log2;
        EXPECT_FALSE(h.loadFileHeader(f.path.c_str(), b.maxHeader, &log2));
        EXPECT_TRUE(logHas(log2, b.message)) << b.message;
    }
}

// Every file load reads into a block that starts on a cache line, and on a
// page from 64 KiB on (a heap block of 1 MiB starts 16 bytes past one, where
// the kernel's copy runs several times slower); the bytes are the file's.
TEST(DataBufferFile, LoadsReadIntoAlignedBlocks)
{
    for (uint32_t size : {100u, 4096u, 65536u, 1u << 20}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        // The i / 251 term breaks the 256-byte period of i * 7, so a page read to the wrong offset
        // shows: 4096 bytes further on the value differs by 16 or 17.
        for (uint32_t i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 251);
        TempFile f("aligned", content);
        const uintptr_t align = size >= 65536 ? 4096 : 64;
        _zdLogger log;
        DataBuffer whole, chunk, withHeader;
        ASSERT_TRUE(whole.loadFile(f.path.c_str(), nullptr));
        ASSERT_TRUE(chunk.loadFileChunk(f.path.c_str(), 0, size, log));
        // The body starts at file offset 8 (4 length bytes plus "head"), yet its block must be
        // aligned like the others.
        TempFile h("alignedh", headerFile(8, "head", content));
        DataBuffer header;
        ASSERT_TRUE(withHeader.loadFileWithHeader(h.path.c_str(), header, 100, nullptr));
        for (const DataBuffer *db : {&whole, &chunk, &withHeader}) {
            EXPECT_TRUE(bytesOf(*db) == content);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(db->getData()) % align, 0u);
        }
    }
}
