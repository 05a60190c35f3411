/*
 * Exercises the binary-to-text encodings of ContentCoding: Base64, Base32, Base43, Base58 and
 * quoted-printable, plus the reader for length-prefixed fields. Encoders fill a StringBuffer and
 * decoders a DataBuffer, and bytesOf turns either into Bytes, so results compare by length and
 * content, zero bytes included. Expected values come from fixed strings, from round trips or from
 * Python's own codecs, which catch errors that an encoder and decoder might share. The maximum
 * line length is state of the coder object, so tests that change it use a separate coder.
 */
#include <gtest/gtest.h>

#include <random>

#include "TextTestSupport.h"
#include "os/io/IoParams.h"
#include "os/io/OutputDataBuffer.h"
#include "text/coding/ContentCoding.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

// Takes the low eight bits of each draw. The standard fixes the sequence of std::mt19937 for a
// given seed, so a failing input comes back on the next run.
Bytes randomBytes(std::mt19937 &rng, size_t n)
{
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b += static_cast<char>(rng() & 0xFF);
    return b;
}

// A sink that takes the first write and refuses the rest.
class RefusingOutput : public _zdOutput {
public:
    // The post-increment also counts refused calls: the first call compares 0 and succeeds, the
    // second compares 1 and fails. A final count of 2 therefore means one accepted write, one
    // refused, and no attempt after the refusal.
    bool writeRaw(const unsigned char *, uint32_t, _zdIoParams &, LogBase &) override { return writes++ == 0; }
    int writes = 0;
};

} // namespace

// The sink forms write the same text as the StringBuffer forms and stop at
// the first failed write.
TEST(ContentCoding, SinkFormsMatchStringForms)
{
    std::mt19937 rng(9);
    // The input has to be long enough for both encoders to write to the sink more than once, or
    // the refusing sink below would never get to refuse.
    const Bytes data = randomBytes(rng, 20000);
    ContentCoding coder;
    LogNull log;
    _zdIoParams params;
    StringBuffer b64, qp;
    coder.encodeBase64ToSb(data.data(), static_cast<uint32_t>(data.size()), b64);
    coder.encodeQuotedPrintable(data.data(), static_cast<uint32_t>(data.size()), qp);
    DataBuffer b64Out, qpOut;
    OutputDataBuffer b64Sink(&b64Out), qpSink(&qpOut);
    EXPECT_TRUE(coder.encodeBase64ToOutput(data.data(), static_cast<uint32_t>(data.size()), b64Sink, params, log));
    EXPECT_TRUE(
        coder.encodeQuotedPrintableToOutput(data.data(), static_cast<uint32_t>(data.size()), qpSink, params, log));
    EXPECT_EQ(bytesOf(b64Out), bytesOf(b64));
    EXPECT_EQ(bytesOf(qpOut), bytesOf(qp));

    RefusingOutput refusing;
    EXPECT_FALSE(coder.encodeBase64ToOutput(data.data(), static_cast<uint32_t>(data.size()), refusing, params, log));
    EXPECT_EQ(refusing.writes, 2);
    RefusingOutput refusingQp;
    EXPECT_FALSE(
        coder.encodeQuotedPrintableToOutput(data.data(), static_cast<uint32_t>(data.size()), refusingQp, params, log));
    EXPECT_EQ(refusingQp.writes, 2);
}

TEST(Base64, LineBrokenForm)
{
    ContentCoding coder;
    StringBuffer out;
    // 57 bytes are 19 groups of three and give 76 characters, exactly one full line. The expected
    // size adds four because a line break follows the full line and another one ends the text.
    const Bytes b57(57, 'x');
    EXPECT_TRUE(coder.encodeBase64ToSb(b57.data(), 57, out));
    EXPECT_EQ(out.getSize(), 76u + 4);
    EXPECT_EQ(bytesOf(out).substr(76), "\r\n\r\n");
    out.weakClear();
    // The length is passed explicitly, so the zero byte counts as data. Its eight bits fill two
    // characters, and padding completes the group.
    coder.encodeBase64ToSb("\0", 1, out);
    EXPECT_EQ(bytesOf(out), "AA==\r\n");
    // Both limits give a first line of 12 characters, that is, three whole four-character groups
    // from nine input bytes. A limit of 10 is thus not taken literally, and no group is split
    // across lines.
    for (uint32_t len : {3u, 10u}) {
        ContentCoding c;
        c.setMaxLineLen(len);
        StringBuffer o;
        const Bytes b(30, 'y');
        c.encodeBase64ToSb(b.data(), 30, o);
        EXPECT_EQ(bytesOf(o).find("\r\n"), 12u) << len;
    }
}

TEST(Base64, OneLineAndUrlSafe)
{
    ContentCoding coder;
    StringBuffer a, b;
    // The bits of FB FF split into 62, 63 and 60. The first two values are where the alphabets
    // differ, '+' and '/' against '-' and '_', while 60 is '8' in both. The URL form keeps its
    // padding.
    coder.encodeBase64Url("\xFB\xFF", 2, a);
    coder.encodeBase64NoCrlf("\xFB\xFF", 2, b);
    EXPECT_EQ(bytesOf(a), "-_8=");
    EXPECT_EQ(bytesOf(b), "+/8=");
}

TEST(Base64, DecodingSkipsForeignCharactersAndStops)
{
    // Blanks and line breaks are skipped, and missing padding is accepted: "QQ" still gives a
    // byte, while a lone "Q" carries six bits and gives none. Decoding ends at the first '=' or
    // zero byte, so the second "QUJD" is not read. The s suffix keeps the embedded zero in the
    // string.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"QU JD\r\nRA==", "ABCD"}, {"QQ", "A"}, {"Q", ""}, {"QQ==QUJD", "A"}, {"QUJD\0QUJD"s, "ABC"}, {"", ""},
    };
    for (const auto &c : cases) {
        // A small buffer gets a new block, a roomy one is decoded into in place.
        for (uint32_t capacity : {0u, 4096u}) {
            DataBuffer out;
            out.ensureBuffer(capacity);
            // The old content must be gone afterwards, even when the input decodes to nothing: the
            // decoder replaces what the buffer holds and does not append.
            out.append("old", 3);
            EXPECT_TRUE(ContentCoding::decodeBase64ToDb(c.in.data(), static_cast<uint32_t>(c.in.size()), out));
            EXPECT_EQ(bytesOf(out), c.out) << c.in;
        }
    }
    // Text that lies in the buffer itself is read before the buffer changes.
    DataBuffer self;
    self.ensureBuffer(4096);
    self.append("QUJDREVG", 8);
    EXPECT_TRUE(ContentCoding::decodeBase64ToDb(reinterpret_cast<const char *>(self.getData()), 8, self));
    EXPECT_EQ(bytesOf(self), "ABCDEF");
}

// Random data through our coder and Python's base64 agree both ways.
TEST(Base64, MatchesPython)
{
    std::mt19937 rng(11);
    Bytes data = randomBytes(rng, 5000);
    ContentCoding coder;
    StringBuffer ours, mime;
    coder.encodeBase64NoCrlf(data.data(), static_cast<uint32_t>(data.size()), ours);
    // 5000 bytes are 87 lines of 57 and a rest of 41. The rest matters for the comparison: after a
    // last line that is exactly full this encoder writes a second line break, which Python's
    // encodebytes does not.
    coder.encodeBase64ToSb(data.data(), static_cast<uint32_t>(data.size()), mime);
    const Bytes py = runPython("import sys,base64\nsys.stdout.buffer.write(base64.b64encode(sys.stdin.buffer.read()))\n",
                               data);
    EXPECT_EQ(bytesOf(ours), py);
    const Bytes pyMime = runPython(
        "import sys,base64\nsys.stdout.buffer.write(base64.encodebytes(sys.stdin.buffer.read()).replace(b'\\n', b'\\r\\n'))\n",
        data);
    EXPECT_EQ(bytesOf(mime), pyMime);
    DataBuffer back;
    EXPECT_TRUE(ContentCoding::decodeBase64ToDb(pyMime.data(), static_cast<uint32_t>(pyMime.size()), back));
    EXPECT_EQ(bytesOf(back), data);
}

TEST(Base64, Tests)
{
    // Line breaks, blanks and padding count as Base64 text here, but '-' from the URL alphabet
    // does not, and empty input is refused.
    EXPECT_TRUE(ContentCoding::isBase64Text("QUJD\r\n= ", 8));
    EXPECT_FALSE(ContentCoding::isBase64Text("QU-D", 4));
    EXPECT_FALSE(ContentCoding::isBase64Text(nullptr, 0));
    // This looser test accepts '-' and does not mind the "!!" after the '='. The same character
    // before any padding makes it fail.
    EXPECT_TRUE(ContentCoding::looksLikeBase64("QU-D=!!", 7));
    EXPECT_FALSE(ContentCoding::looksLikeBase64("Q!", 2));
    // The leading FF FE mark is optional, as the call without it shows. Each character needs a
    // zero high byte, so "Q\1" fails even when a valid last byte follows.
    EXPECT_TRUE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("\xFF\xFEQ\0U\0"), 6));
    EXPECT_FALSE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("\xFF\xFEQ\1"), 4));
    // An odd byte count: the last byte stands alone and must be text too.
    EXPECT_TRUE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("\xFF\xFEQ\0U\0\n"), 7));
    EXPECT_TRUE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("Q\0U"), 3));
    EXPECT_FALSE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("\xFF\xFEQ\0!"), 5));
    EXPECT_FALSE(ContentCoding::isBase64Utf16Le(reinterpret_cast<const unsigned char *>("\xFF\xFEQ\1U"), 5));
}

TEST(Base32, AgainstPython)
{
    const Bytes data = "any carnal pleasure.\x01\xFF";
    StringBuffer ours;
    ContentCoding::encodeBase32(data.data(), static_cast<uint32_t>(data.size()), ours);
    EXPECT_EQ(bytesOf(ours), runPython("import sys,base64\nsys.stdout.buffer.write(base64.b32encode(sys.stdin.buffer.read()))\n",
                                  data));
    DataBuffer back;
    ContentCoding::decodeBase32(ours.getString(), ours.getSize(), back);
    EXPECT_EQ(bytesOf(back), data);
    // Case does not matter. Five symbols hold 25 bits, enough for the three bytes of "abc".
    for (const char *text : {"MFRGG===", "mfrgg==="}) {
        DataBuffer abc;
        ContentCoding::decodeBase32(text, 8, abc);
        EXPECT_EQ(bytesOf(abc), "abc");
    }
    // Seven symbols without padding give no output at all, not even the bytes that are complete.
    // This is stricter than the Base64 decoder, which accepts missing padding.
    DataBuffer none;
    ContentCoding::decodeBase32("MFRGGZD", 7, none);
    EXPECT_EQ(none.getSize(), 0u);
}

TEST(Base43, Cases)
{
    StringBuffer a, b;
    // Two bytes become three digits: 65535 = 35*43*43 + 19*43 + 3, written Z, J, 3. A single byte
    // becomes two: 255 = 5*43 + 40, written 5 and '.'.
    ContentCoding::encodeBase43("\xFF\xFF", 2, a);
    ContentCoding::encodeBase43("\xFF", 1, b);
    EXPECT_EQ(bytesOf(a), "ZJ3");
    EXPECT_EQ(bytesOf(b), "5.");
    DataBuffer out;
    // Three digits can exceed 16 bits: ZZZ is 66255, and the result keeps the low 16 bits, 719 or
    // 02 CF.
    ContentCoding::decodeBase43("ZZZ", 3, out);
    EXPECT_EQ(hex(bytesOf(out)), "02 CF");
    DataBuffer round;
    ContentCoding::decodeBase43("ZJ35.", 5, round);
    EXPECT_EQ(bytesOf(round), "\xFF\xFF\xFF");
}

TEST(Base58, CasesAndErrors)
{
    LogNull log;
    StringBuffer out;
    // Base58 treats the input as one large number, in which leading zero bytes would vanish. Each
    // is written as a '1' instead, so 00 00 01 becomes "11" followed by '2', the digit for one.
    ContentCoding::binToBase58("\0\0\1", 3, out, log);
    EXPECT_EQ(bytesOf(out), "112");
    StringBuffer hello;
    ContentCoding::binToBase58("Hello World!", 12, hello, log);
    EXPECT_EQ(bytesOf(hello), "2NEpo7TZRRrLZSi2U");
    DataBuffer back;
    EXPECT_TRUE(ContentCoding::decodeBase58("2NEpo7TZRRrLZSi2U", back, log));
    EXPECT_EQ(bytesOf(back), "Hello World!");
    DataBuffer z;
    EXPECT_TRUE(ContentCoding::decodeBase58("112", z, log));
    EXPECT_EQ(hex(bytesOf(z)), "00 00 01");
    DataBuffer zeros;
    EXPECT_TRUE(ContentCoding::decodeBase58("11", zeros, log));
    EXPECT_EQ(hex(bytesOf(zeros)), "00 00");
    DataBuffer bad;
    // '0' is not a Base58 digit, and neither are bytes beyond ASCII. Both calls fail and leave the
    // buffer empty, whereas empty text is valid.
    EXPECT_FALSE(ContentCoding::decodeBase58("0", bad, log));
    EXPECT_FALSE(ContentCoding::decodeBase58("\xC3\xA9", bad, log));
    EXPECT_EQ(bad.getSize(), 0u);
    EXPECT_TRUE(ContentCoding::decodeBase58("", bad, log));
    std::mt19937 rng(5);
    for (int i = 0; i < 20; ++i) {
        // Zero to two leading zero bytes go before 1 to 58 random ones, so the zero rule is tested
        // together with many lengths.
        const Bytes data = Bytes(i % 3, '\0') + randomBytes(rng, 1 + i * 3);
        StringBuffer text;
        ContentCoding::binToBase58(data.data(), static_cast<uint32_t>(data.size()), text, log);
        DataBuffer again;
        EXPECT_TRUE(ContentCoding::decodeBase58(text.getString(), again, log));
        EXPECT_EQ(hex(bytesOf(again)), hex(data));
    }
}

TEST(ContentCoding, LengthPrefixedField)
{
    // The big-endian prefix announces five bytes but two follow. The field becomes null, yet the
    // cursor has moved past the prefix, so a caller must check the field and not the cursor.
    const unsigned char data[] = {0, 0, 0, 5, 'a', 'b'};
    const unsigned char *cursor = data;
    uint32_t remaining = 6;
    const unsigned char *field = data;
    uint32_t len = 9;
    ContentCoding::readLengthPrefixed(&cursor, &remaining, &field, &len);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(cursor, data + 4);
    EXPECT_EQ(remaining, 2u);
    const unsigned char ok[] = {0, 0, 0, 2, 'a', 'b', 'c'};
    cursor = ok;
    remaining = 7;
    ContentCoding::readLengthPrefixed(&cursor, &remaining, &field, &len);
    EXPECT_EQ(field, ok + 4);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(remaining, 1u);
}

TEST(QuotedPrintable, Encoding)
{
    // Blanks and tabs are escaped at the end of a line or of the text, where mail transport may
    // strip them. A dot or "From " is escaped at the start of a line, but not in the middle. CRLF
    // passes through as a line break, while a lone LF is data and becomes =0A.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"abc \r\n", "abc=20\r\n"}, {"a ", "a=20"}, {"a\t", "a=09"}, {".x", "=2Ex"}, {"From the", "=46rom the"},
        {"a.From x", "a.From x"}, {"=", "=3D"}, {"\xE9", "=E9"}, {"\n", "=0A"},
    };
    for (const auto &c : cases) {
        ContentCoding coder;
        StringBuffer out;
        coder.encodeQuotedPrintable(c.in.data(), static_cast<uint32_t>(c.in.size()), out);
        EXPECT_EQ(bytesOf(out), c.out) << c.in;
    }
    ContentCoding coder;
    StringBuffer out;
    const Bytes letters(100, 'a');
    coder.encodeQuotedPrintable(letters.data(), 100, out);
    // The '=' of a soft break counts towards the limit: 75 letters and the sign make 76, and a
    // limit of 10 leaves nine letters per line.
    EXPECT_EQ(bytesOf(out), Bytes(75, 'a') + "=\r\n" + Bytes(25, 'a'));
    ContentCoding ten;
    ten.setMaxLineLen(10);
    StringBuffer shortLines;
    ten.encodeQuotedPrintable(letters.data(), 20, shortLines);
    EXPECT_EQ(bytesOf(shortLines), "aaaaaaaaa=\r\naaaaaaaaa=\r\naa");
    StringBuffer strict;
    coder.encodeQuotedPrintableStrict("a;b=c d", 7, strict);
    EXPECT_EQ(bytesOf(strict), "a=3Bb=3Dc=20d");
}

TEST(QuotedPrintable, Decoding)
{
    // Incomplete or invalid escapes stay as written. Blanks before CRLF are dropped, but before a
    // lone LF they stay, and that LF becomes CRLF. "=FFFFFFE9", a byte written as a sign-extended
    // 32-bit number, decodes to the single byte E9.
    const struct {
        Bytes in, out;
    } cases[] = {
        {"a=\r\nb", "ab"},         {"a=3d", "a="},        {"a=4", "a=4"},       {"a=G1", "a=G1"},
        {"x   \r\n", "x\r\n"},     {"   \n", "   \r\n"},  {"=FFFFFFE9", "\xE9"}, {"l1\nl2", "l1\r\nl2"},
    };
    for (const auto &c : cases) {
        DataBuffer out;
        EXPECT_TRUE(ContentCoding::decodeQuotedPrintable(c.in.data(), static_cast<uint32_t>(c.in.size()), out));
        EXPECT_EQ(hex(bytesOf(out)), hex(c.out)) << c.in;
    }
    DataBuffer out;
    EXPECT_FALSE(ContentCoding::decodeQuotedPrintable("", 0, out));
    // Input that starts with a zero byte is refused just like empty input.
    EXPECT_FALSE(ContentCoding::decodeQuotedPrintable("\0a", 2, out));
    // The simple form also drops the blank and the line break, and it keeps the cut escape at the
    // end.
    EXPECT_TRUE(ContentCoding::decodeQuotedPrintableSimple("a=41 b\r\n=4", 10, out));
    EXPECT_EQ(bytesOf(out), "aAb=4");
}

// Python's quopri reads what we write, and we read what it writes.
TEST(QuotedPrintable, MatchesPython)
{
    std::mt19937 rng(3);
    Bytes text;
    // About 70 of 100 draws give letters, 10 blanks, 5 CR, 3 LF, and the rest arbitrary bytes.
    // Stray CR and LF must come back unchanged, so the encoder may not treat them as line ends.
    for (int i = 0; i < 3000; ++i) {
        const unsigned r = rng() % 100;
        text += r < 70 ? static_cast<char>('a' + r % 26) : r < 80 ? ' ' : r < 85 ? '\r' : r < 88 ? '\n' : static_cast<char>(rng());
        if (r == 85)
            text += '\n';
    }
    ContentCoding coder;
    StringBuffer ours;
    coder.encodeQuotedPrintable(text.data(), static_cast<uint32_t>(text.size()), ours);
    const Bytes decodedByPython =
        runPython("import sys,quopri\nsys.stdout.buffer.write(quopri.decodestring(sys.stdin.buffer.read()))\n", bytesOf(ours));
    EXPECT_EQ(firstDifference(decodedByPython, text), "");
    // The run of 90 letters exceeds the 76-character line limit, so Python inserts a soft break
    // that the decoder must remove again.
    const Bytes pyText = "caf\xE9 = ok\r\nline two\t\r\n" + Bytes(90, 'z') + "\r\n";
    const Bytes pyEncoded =
        runPython("import sys,quopri\nsys.stdout.buffer.write(quopri.encodestring(sys.stdin.buffer.read()))\n", pyText);
    DataBuffer back;
    ContentCoding::decodeQuotedPrintable(pyEncoded.data(), static_cast<uint32_t>(pyEncoded.size()), back);
    EXPECT_EQ(bytesOf(back), pyText); // the trailing tab arrives escaped and stays
}
