#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/DataBuffer.h"
#include "core/StringBuffer.h"
#include "core/XString.h"
#include "os/io/ClsStream.h"
#include "os/io/IoParams.h"
#include "os/io/ReadUntilMatchSrc.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <thread>

namespace {

std::string text(const DataBuffer &db) { return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()); }

// Delivers scripted pieces; the last piece can come with the end of the source.
class ScriptedSource : public ReadUntilMatchSrc {
public:
    _zdPendingView *getPendingBuffer() override { return &view; }
    bool receiveMoreBytes(DataBuffer &out, uint32_t, uint32_t waitMs, _zdIoParams &, LogBase &) override
    {
        lastWait = waitMs;
        if (pieces.empty())
            return false;
        out.append(pieces.front().data(), uint32_t(pieces.front().size()));
        pieces.pop_front();
        ++receives;
        return !(pieces.empty() && endsWithLast);
    }
    bool isSourceConnected(LogBase &) override { return connected; }

    _zdPendingView view;
    std::deque<std::string> pieces;
    bool endsWithLast = false;
    bool connected = true;
    int receives = 0;
    uint32_t lastWait = 0;
};

std::string pending(ScriptedSource &s)
{
    return std::string(reinterpret_cast<const char *>(s.view.getViewData()), s.view.getViewSize());
}

TEST(ReadUntilMatch, CountsAndMatchesKeepTheSurplus)
{
    RecordingLog log;
    _zdIoParams params;
    ScriptedSource a;
    a.view.append("abcdefgh", 8);
    DataBuffer out;
    ASSERT_TRUE(ReadUntilMatchSrc::readNBytes(a, 5, out, 1024, 0, params, log));
    EXPECT_EQ(text(out), "abcde");
    EXPECT_EQ(pending(a), "fgh");
    EXPECT_EQ(a.receives, 0);

    ScriptedSource b;
    b.pieces = {"1234", "56789ABC"};
    out.clearData();
    ASSERT_TRUE(ReadUntilMatchSrc::readNBytes(b, 10, out, 1024, 0, params, log));
    EXPECT_EQ(text(out), "123456789A");
    EXPECT_EQ(pending(b), "BC");
    EXPECT_EQ(b.lastWait, 21600000u);

    // The rest of the source in one receive that also reports its end.
    ScriptedSource c;
    c.pieces = {"0123456789xyz"};
    c.endsWithLast = true;
    out.clearData();
    ASSERT_TRUE(ReadUntilMatchSrc::readNBytes(c, 10, out, 1024, ReadUntilMatchSrc::kDefaultWaitMarker, params, log));
    EXPECT_EQ(text(out), "0123456789");
    EXPECT_EQ(pending(c), "xyz");
    EXPECT_EQ(c.lastWait, 0u);

    ScriptedSource d;
    d.pieces = {"ab\r", "\ncd"};
    out.clearData();
    ASSERT_TRUE(ReadUntilMatchSrc::readUntilMatch(d, reinterpret_cast<const unsigned char *>("\r\n"), 2, nullptr, 0,
                                                  out, 1024, 0, params, log));
    EXPECT_EQ(text(out), "ab\r\n");
    EXPECT_EQ(pending(d), "cd");

    ScriptedSource e;
    e.view.append("x\r\nyyHELLOz", 11);
    out.clearData();
    ASSERT_TRUE(ReadUntilMatchSrc::readUntilMatch(e, reinterpret_cast<const unsigned char *>("HELLO"), 5,
                                                  reinterpret_cast<const unsigned char *>("\r\n"), 2, out, 1024, 0,
                                                  params, log));
    EXPECT_EQ(text(out), "x\r\nyyHELLO");

    ScriptedSource f;
    f.connected = false;
    f.view.append("partial", 7);
    out.clearData();
    EXPECT_FALSE(ReadUntilMatchSrc::readUntilMatch(f, reinterpret_cast<const unsigned char *>("\n"), 1, nullptr, 0, out,
                                                   1024, 0, params, log));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_EQ(pending(f), "partial");
}

struct StreamRef {
    StreamRef() : s(ClsStream::createNewCls()) {}
    ~StreamRef() { ClsBase::releaseIfValid(s); }
    ClsStream *operator->() { return s; }
    ClsStream &operator*() { return *s; }
    ClsStream *s;
};

TEST(ClsStream, DefaultsAndFileSource)
{
    ostest::ScratchDir dir;
    StreamRef s;
    EXPECT_FALSE(s->get_EndOfStream());
    EXPECT_EQ(s->get_Length(), -1);
    EXPECT_EQ(s->get_DefaultChunkSize(), 65536);
    EXPECT_EQ(s->get_ReadTimeoutMs(), 30000);
    XString cs;
    s->get_StringCharset(cs);
    EXPECT_STREQ(cs.getUtf8(), "utf-8");

    ostest::writeFile(dir.file("src"), std::string(100000, 's'));
    XString path(dir.file("src").c_str());
    s->put_SourceFile(path);
    EXPECT_EQ(s->get_Length(), 100000);
    DataBuffer out;
    ASSERT_TRUE(s->ReadBytes(out, nullptr));
    EXPECT_EQ(out.getSize(), 65536u);
    ASSERT_TRUE(s->ReadBytes(out, nullptr));
    EXPECT_EQ(out.getSize(), 34464u);
    EXPECT_TRUE(s->get_EndOfStream());
    ASSERT_TRUE(s->ReadBytes(out, nullptr));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_EQ(s->get_NumReceived(), 100000);
    EXPECT_EQ(s->get_NumSent(), 100000);

    StreamRef part;
    ostest::writeFile(dir.file("p"), std::string(2500, 'p'));
    XString ppath(dir.file("p").c_str());
    part->put_SourceFile(ppath);
    part->put_SourceFilePartSize(1000);
    part->put_SourceFilePart(2);
    EXPECT_EQ(part->get_Length(), 500);
    part->put_SourceFilePart(-1);
    EXPECT_EQ(part->get_SourceFilePart(), 2);

    XString name("  numreceived "), value;
    EXPECT_TRUE(s->ToInt32(name, value));
    EXPECT_STREQ(value.getUtf8(), "100000");
    XString bad("Nothing");
    EXPECT_FALSE(s->ToInt32(bad, value));
}

TEST(ClsStream, SourceStringsLinesAndMatches)
{
    StreamRef s;
    s->put_StringBom(true);
    XString abc("abc"), utf8("utf-8");
    ASSERT_TRUE(s->SetSourceString(abc, utf8));
    DataBuffer out;
    ASSERT_TRUE(s->ReadBytes(out, nullptr));
    EXPECT_EQ(text(out), "\xEF\xBB\xBF" "abc");

    StreamRef lines;
    XString two("ab\r\ncd");
    ASSERT_TRUE(lines->SetSourceString(two, utf8));
    XString line;
    ASSERT_TRUE(lines->ReadToCRLF(line, nullptr));
    EXPECT_STREQ(line.getUtf8(), "ab\r\n");
    ASSERT_TRUE(lines->ReadToCRLF(line, nullptr));
    EXPECT_STREQ(line.getUtf8(), "cd");
    EXPECT_FALSE(lines->ReadToCRLF(line, nullptr));
    EXPECT_TRUE(line.isEmpty());

    XString empty;
    EXPECT_FALSE(lines->ReadUntilMatch(empty, line, nullptr));

    StreamRef n;
    XString digits("0123456789");
    ASSERT_TRUE(n->SetSourceString(digits, utf8));
    ASSERT_TRUE(n->ReadNBytes(4, out, nullptr));
    EXPECT_EQ(text(out), "0123");
    ASSERT_TRUE(n->ReadNBytes(6, out, nullptr));
    EXPECT_EQ(text(out), "456789");
}

TEST(ClsStream, WritesAndTheClosedSink)
{
    ostest::ScratchDir dir;
    StreamRef s;
    XString sink(dir.file("out").c_str());
    s->put_SinkFile(sink);
    XString hello("hello");
    ASSERT_TRUE(s->WriteString(hello, nullptr));
    ASSERT_TRUE(s->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("out")), "hello");
    EXPECT_FALSE(s->WriteString(hello, nullptr));
    EXPECT_EQ(s->get_WriteFailReason(), 3);
    s->Reset();
    ASSERT_TRUE(s->WriteString(hello, nullptr));
    EXPECT_TRUE(s->WriteClose());

    StreamRef pump;
    ostest::writeFile(dir.file("big"), std::string(200000, 'b'));
    XString src(dir.file("big").c_str()), dst(dir.file("copy").c_str());
    pump->put_SourceFile(src);
    pump->put_SinkFile(dst);
    ASSERT_TRUE(pump->RunStream(nullptr));
    EXPECT_EQ(std::filesystem::file_size(dir.file("copy")), 200000u);
    EXPECT_EQ(pump->get_NumReceived(), 200000);
    EXPECT_EQ(pump->get_NumSent(), 200000);
    EXPECT_TRUE(pump->RunStream(nullptr));
    DataBuffer one;
    one.append("x", 1);
    EXPECT_FALSE(pump->WriteBytes(one, nullptr));
    EXPECT_EQ(pump->get_WriteFailReason(), 3);
}

TEST(ClsStream, LinkedStreamsBetweenTwoThreads)
{
    StreamRef a, b;
    ASSERT_TRUE(b->SetSourceStream(*a));
    std::string sent;
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            std::string piece(1000 + i, char('a' + i % 26));
            sent += piece;
            DataBuffer db;
            db.append(piece.data(), uint32_t(piece.size()));
            a->WriteBytes(db, nullptr);
        }
        a->WriteClose();
    });
    std::string got;
    DataBuffer out;
    while (!b->get_EndOfStream()) {
        ASSERT_TRUE(b->ReadBytes(out, nullptr));
        got += text(out);
    }
    writer.join();
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(got.size(), sent.size());
}

TEST(ClsStream, DISABLED_ByteSourceReadKeepsTheRest)
{
    StreamRef s;
    XString digits("0123456789"), utf8("utf-8");
    ASSERT_TRUE(s->SetSourceString(digits, utf8));
    unsigned char buf[4];
    uint32_t n = 0;
    bool eos = false;
    _zdIoParams params;
    LogNull log;
    ASSERT_TRUE(s->readChunk(buf, 4, n, eos, params, 0, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), "0123");
    ASSERT_TRUE(s->readChunk(buf, 4, n, eos, params, 0, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), "4567");
}

} // namespace
