#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/buffers/ClsBinData.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/io/ClsStream.h"
#include "os/io/IoParams.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/OutputStream.h"
#include "os/io/ReadUntilMatchSrc.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <thread>

namespace {

using ostest::text;

// Delivers scripted pieces; the last piece can come with the end of the source.
class ScriptedSource : public ReadUntilMatchSrc {
public:
    DataBufferView *getPendingBuffer() override { return &view; }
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

    DataBufferView view;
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
                                                  out, 64, 1024, 0, params, log));
    EXPECT_EQ(text(out), "ab\r\n");
    EXPECT_EQ(pending(d), "cd");

    ScriptedSource e;
    e.view.append("x\r\nyyHELLOz", 11);
    out.clearData();
    ASSERT_TRUE(ReadUntilMatchSrc::readUntilMatch(e, reinterpret_cast<const unsigned char *>("HELLO"), 5,
                                                  reinterpret_cast<const unsigned char *>("\r\n"), 2, out, 64, 1024,
                                                  0, params, log));
    EXPECT_EQ(text(out), "x\r\nyyHELLO");

    ScriptedSource f;
    f.connected = false;
    f.view.append("partial", 7);
    out.clearData();
    EXPECT_FALSE(ReadUntilMatchSrc::readUntilMatch(f, reinterpret_cast<const unsigned char *>("\n"), 1, nullptr, 0, out,
                                                   64, 1024, 0, params, log));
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

// A binary-to-text charset name encodes the text's UTF-8 bytes.
TEST(ClsStream, SourceStringInAnEncoding)
{
    XString value("h\xC3\xA9!");
    const struct {
        const char *charset;
        const char *expect;
    } cases[] = {{"base64", "aMOpIQ=="}, {"hex", "68C3A921"}};
    for (const auto &c : cases) {
        StreamRef s;
        s->put_StringBom(true);
        XString charset(c.charset);
        ASSERT_TRUE(s->SetSourceString(value, charset)) << c.charset;
        DataBuffer out;
        ASSERT_TRUE(s->ReadBytes(out, nullptr)) << c.charset;
        EXPECT_EQ(text(out), c.expect) << c.charset;
    }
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

    // The string-builder forms append to the builder's text and write all of it.
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    ASSERT_NE(sb, nullptr);
    sb->text().appendUtf8("pre-");
    StreamRef sbSource;
    ASSERT_TRUE(sbSource->SetSourceString(two, utf8));
    ASSERT_TRUE(sbSource->ReadSb(*sb, nullptr));
    EXPECT_STREQ(sb->text().getUtf8(), "pre-ab\r\ncd");
    ostest::ScratchDir dir;
    StreamRef sbSink;
    XString sinkPath(dir.file("sb").c_str());
    sbSink->put_SinkFile(sinkPath);
    ASSERT_TRUE(sbSink->WriteSb(*sb, nullptr));
    ASSERT_TRUE(sbSink->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("sb")), "pre-ab\r\ncd");
    ClsBase::releaseIfValid(sb);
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

// The binary-data forms: reads append chunk by chunk to what the object holds,
// a write sends all of it.
TEST(ClsStream, BinaryDataObjectReadsAppendAndWritesAll)
{
    ostest::ScratchDir dir;
    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += char(i * 31 + (i >> 8));
    ostest::writeFile(dir.file("src"), content);
    ClsBinData *bd = ClsBinData::createNewCls();
    ASSERT_NE(bd, nullptr);
    bd->data().append("pre", 3);
    StreamRef s;
    XString path(dir.file("src").c_str());
    s->put_SourceFile(path);
    ASSERT_TRUE(s->ReadBd(*bd, nullptr));
    EXPECT_EQ(text(bd->data()), "pre" + content.substr(0, 65536));
    ASSERT_TRUE(s->ReadBd(*bd, nullptr));
    EXPECT_TRUE(s->get_EndOfStream());
    EXPECT_EQ(text(bd->data()), "pre" + content);

    StreamRef sink;
    XString out(dir.file("out").c_str());
    sink->put_SinkFile(out);
    ASSERT_TRUE(sink->WriteBd(*bd, nullptr));
    ASSERT_TRUE(sink->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("out")), "pre" + content);
    EXPECT_EQ(sink->get_NumSent(), 100003);
    EXPECT_FALSE(sink->WriteBd(*bd, nullptr));
    EXPECT_EQ(sink->get_WriteFailReason(), 3);
    ClsBase::releaseIfValid(bd);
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

TEST(ClsStream, ByteSourceReadKeepsTheRest)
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
    ASSERT_TRUE(s->readChunk(buf, 4, n, eos, params, 0, log));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), "89");
    EXPECT_TRUE(eos);
    EXPECT_FALSE(s->readChunk(buf, 4, n, eos, params, 0, log));
    EXPECT_EQ(n, 0u);

    // As a whole source: the last chunk of a finished source still counts as read.
    StreamRef whole;
    ASSERT_TRUE(whole->SetSourceString(digits, utf8));
    DataBuffer copied;
    OutputDataBuffer sink(&copied);
    uint64_t count = 0;
    ASSERT_TRUE(whole->copyToOutput(sink, count, params, 0, log));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(text(copied), "0123456789");
    StreamRef db;
    ASSERT_TRUE(db->SetSourceString(digits, utf8));
    DataBuffer all;
    ASSERT_TRUE(db->_readSourceDb(all, eos, params, 0, 0, log));
    EXPECT_EQ(text(all), "0123456789");
    EXPECT_TRUE(eos);
}

// The read-until-match reads that deliver into a stream's sink, and the sink
// through which any writer reaches a stream.
TEST(ClsStream, SourceReadsIntoAStreamAndOutputStream)
{
    struct TimedOutParams : _zdIoParams {
        bool isTimedOut() override { return true; }
    };
    ostest::ScratchDir dir;
    RecordingLog log;
    _zdIoParams params;
    auto sinkTo = [&](StreamRef &s, const char *name) {
        XString path(dir.file(name).c_str());
        s->put_SinkFile(path);
    };

    StreamRef few;
    sinkTo(few, "few");
    ScriptedSource a;
    a.view.append("abcdefgh", 8);
    ASSERT_TRUE(ReadUntilMatchSrc::readNToStream(a, 3, *few, 1024, 0, params, log));
    EXPECT_EQ(pending(a), "defgh");
    EXPECT_EQ(a.receives, 0);
    ASSERT_TRUE(few->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("few")), "abc");

    StreamRef ten;
    sinkTo(ten, "ten");
    ScriptedSource b;
    b.view.append("12", 2);
    b.pieces = {"3456", "789ABC"};
    b.endsWithLast = true;
    ASSERT_TRUE(ReadUntilMatchSrc::readNToStream(b, 10, *ten, 1024, 0, params, log));
    EXPECT_EQ(pending(b), "BC");
    ASSERT_TRUE(ten->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("ten")), "123456789A");

    StreamRef rest;
    sinkTo(rest, "rest");
    ScriptedSource c;
    c.view.append("<", 1);
    c.pieces = {"one", "two"};
    c.endsWithLast = true;
    EXPECT_TRUE(ReadUntilMatchSrc::readToEndToStream(c, *rest, 1024, 0, params, log));
    ASSERT_TRUE(rest->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("rest")), "<onetwo");

    StreamRef late;
    sinkTo(late, "late");
    ScriptedSource d;
    d.pieces = {"part"};
    d.endsWithLast = true;
    TimedOutParams timedOut;
    EXPECT_FALSE(ReadUntilMatchSrc::readToEndToStream(d, *late, 1024, 0, timedOut, log));

    OutputStream none;
    EXPECT_FALSE(none.writeBytes("x", 1, params, log));
    StreamRef target;
    sinkTo(target, "out");
    {
        OutputStream out(target.s);
        ASSERT_TRUE(out.writeString("through the sink", params, log));
    }
    ASSERT_TRUE(target->WriteClose());
    EXPECT_EQ(ostest::readFile(dir.file("out")), "through the sink");
}

} // namespace
