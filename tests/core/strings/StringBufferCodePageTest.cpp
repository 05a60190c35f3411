#include "core/strings/StringBuffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/core/PeerOutput.h"
#include "tests/core/StringTestSupport.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"

namespace {

std::string bytesOf(const StringBuffer &sb) { return std::string(sb.getString(), sb.getSize()); }

std::string loaded(const std::string &content)
{
    TempFile f("load", content);
    XString path(f.path.c_str());
    StringBuffer sb;
    EXPECT_TRUE(sb.loadFileUtf8(path, nullptr));
    return bytesOf(sb);
}

} // namespace

TEST(StringBufferCodePage, InPlaceConversions)
{
    LogNull log;
    StringBuffer ascii("\x82x");
    EXPECT_TRUE(ascii.convertEncoding(20127, 65001, log));
    EXPECT_EQ(bytesOf(ascii), "\x82x"); // ASCII is taken as already valid
    StringBuffer plain("abc");
    EXPECT_TRUE(plain.convertEncoding(437, 65001, log));
    EXPECT_EQ(bytesOf(plain), "abc");
    StringBuffer oem("\x82");
    oem.convertEncoding(437, 65001, log);
    EXPECT_EQ(bytesOf(oem), "\xC3\xA9"); // CP437 0x82 is e acute

    StringBuffer latin("caf\xE9");
    EXPECT_TRUE(latin.convertEncoding(1252, 65001, log));
    EXPECT_EQ(bytesOf(latin), "caf\xC3\xA9");
    // A result ending in NUL bytes keeps them out of the length.
    StringBuffer wide("ab");
    wide.convertEncoding(65001, 1200, log);
    EXPECT_EQ(wide.getSize(), 3u);

    PsdkWin32::setAnsiCodePage(1252);
    StringBuffer a("\xE9t\xE9");
    EXPECT_TRUE(a.ansiToUtf8());
    EXPECT_EQ(bytesOf(a), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(a.utf8ToAnsi());
    EXPECT_EQ(bytesOf(a), "\xE9t\xE9");
    DataBuffer units;
    EXPECT_TRUE(a.ansiToUtf16(units));
    EXPECT_EQ(toHex(units.getData(), units.getSize()), "e9007400e900");
    PsdkWin32::setAnsiCodePage(0);
}

TEST(StringBufferCodePage, LoadingFilesAndMarks)
{
    EXPECT_EQ(loaded(""), "");
    EXPECT_EQ(loaded("\xEF\xBB\xBF" "AB"), "AB");
    EXPECT_EQ(loaded("\xEF\xBB\xBF"), "\xEF\xBB\xBF");
    EXPECT_EQ(loaded(std::string("\xFF\xFE" "A\0B\0", 6)), "AB");
    EXPECT_EQ(loaded(std::string("\xFE\xFF\0A\0\xE9", 6)), "A\xC3\xA9");

    XString missing("/nonexistent/dir/file.txt");
    StringBuffer sb("keep");
    EXPECT_FALSE(sb.loadFileUtf8(missing, nullptr));
    EXPECT_STREQ(sb.getString(), "keep");

    TempFile f("url", "from file");
    const std::string url = "FILE://" + f.path;
    StringBuffer *created = StringBuffer::createFromFileUtf8(url.c_str(), nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->getString(), "from file");
    delete created;
    EXPECT_EQ(StringBuffer::createFromFileUtf8("/nonexistent/x", nullptr), nullptr);
    EXPECT_TRUE(StringBuffer("from file").equalsFileContents(f.path.c_str()));
    EXPECT_FALSE(StringBuffer("from filE").equalsFileContents(f.path.c_str()));
}

TEST(StringBufferCodePage, SavingAndAppendingFiles)
{
    TempFile f("save", "");
    StringBuffer sb("line1\n");
    EXPECT_TRUE(sb.saveToFile(f.path.c_str(), nullptr));
    EXPECT_TRUE(StringBuffer("line2").appendToFile(f.path.c_str(), nullptr));
    std::ifstream in(f.path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "line1\nline2");
}

TEST(StringBufferCodePage, ErrorTexts)
{
    StringBuffer known;
    known.appendErrorText(2);
    EXPECT_FALSE(known.isEmpty());
    EXPECT_FALSE(known.endsWith("\n"));
    EXPECT_NE(known.lastChar(), ' ');
    StringBuffer unknown;
    unknown.appendErrorText(0x7FFFFFF0);
    EXPECT_STREQ(unknown.getString(), "x");
}

TEST(StringBufferCodePage, Iso2022SegmentsRoundTrip)
{
    const std::string original = std::string("A\x1b$B\x30\x21\x1b(Bmid\x1b$B\x24\x22\x1b(bZ");
    StringBuffer sb(original.c_str());
    ExtPtrArray segments;
    segments.setOwnsItems(true);
    sb.protectIso2022(segments);
    EXPECT_STREQ(sb.getString(), "AZD_ISO2022_1midZD_ISO2022_2Z");
    ASSERT_EQ(segments.getSize(), 2);
    EXPECT_EQ(bytesOf(*segments.sbAt(0)), "\x1b$B\x30\x21\x1b(B");
    sb.restoreIso2022(segments);
    EXPECT_EQ(bytesOf(sb), original);

    // An unclosed segment leaves an empty element and the rest as it is.
    StringBuffer open("x\x1b$B\x30\x21");
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    open.protectIso2022(parts);
    EXPECT_EQ(bytesOf(open), "xZD_ISO2022_1\x1b$B\x30\x21");
    ASSERT_EQ(parts.getSize(), 1);
    EXPECT_TRUE(parts.sbAt(0)->isEmpty());
}

TEST(StringBufferCodePage, PermutationIsReversible)
{
    for (const char *text : {"ab", "abc", "hello world", "aaaa", "The quick brown fox jumps over the lazy dog"}) {
        StringBuffer sb(text);
        sb.permuteBytes();
        EXPECT_EQ(sb.getSize(), strlen(text));
        sb.unpermuteBytes();
        EXPECT_STREQ(sb.getString(), text);
    }
    StringBuffer one("z");
    one.permuteBytes();
    EXPECT_STREQ(one.getString(), "z");
    // The permutation is fixed by the text: the same input always scrambles the same way.
    StringBuffer a("0123456789"), b("0123456789");
    a.permuteBytes();
    b.permuteBytes();
    EXPECT_TRUE(a.equalsSb(b));
    EXPECT_STRNE(a.getString(), "0123456789");
}
