/*
 * Checks the exact output of the text encoders and decoders: _clsEncode driven by a numeric mode,
 * Uu on its own, the 64-bit number helpers and StringPair. Two helpers carry the mode tests:
 * encodeIn takes bytes through a DataBuffer and returns text, and decodeIn takes text through an
 * XString and returns bytes. Expected values are mostly literals, so a changed mode number or
 * format fails directly. One uuencode test also trades data with Python in both directions.
 */
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "core/containers/ExtPtrArray.h"
#include "text/Uu.h"
#include "text/Zd64.h"
#include "core/strings/StringPair.h"
#include "text/coding/ClsEncode.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

// Uses a fresh _clsEncode unless the caller lends one, whose charset then takes part in the
// result. A lent object keeps the mode set here after the call.
Bytes encodeIn(int mode, const Bytes &data, _clsEncode *withSettings = nullptr)
{
    _clsEncode local;
    _clsEncode &enc = withSettings ? *withSettings : local;
    enc.setEncodingMode(mode);
    DataBuffer db;
    db.append(data.data(), static_cast<uint32_t>(data.size()));
    XString out;
    LogNull log;
    // The return value is dropped, so a mode that yields nothing shows up only as empty text, as
    // mode 0 does below.
    enc.encodeBinary(db, out, false, log);
    return out.getUtf8();
}

// Copies whatever reached the output even when decoding fails, so a test can check the flag and
// the bytes separately.
Bytes decodeIn(int mode, const Bytes &text, bool *ok = nullptr)
{
    _clsEncode enc;
    enc.setEncodingMode(mode);
    XString in;
    in.setFromUtf8N(text.data(), static_cast<uint32_t>(text.size()));
    DataBuffer out;
    LogNull log;
    const bool r = enc.decodeString(in, out, false, log);
    if (ok)
        *ok = r;
    return bytesOf(out);
}

} // namespace

TEST(ClsEncode, NamesAndModes)
{
    // The separator can matter: url-rfc3986 gives 4 but url_rfc3986 gives 13. A null name gives 1,
    // the base64 mode, while sha1 gives 0.
    const struct {
        const char *name;
        int mode;
    } cases[] = {
        {"BASE64URL", 20}, {"base64-mime", 24}, {"Quoted-Printable", 2}, {"url-rfc3986", 4}, {"url_rfc3986", 13},
        {"usascii", 6}, {"us-ascii", 6}, {"sha1", 0}, {nullptr, 1}, {"thumbprint", 18}, {"uuencode", 8},
        {"Base 64", 1}, {"base32", 7}, {"base58", 17}, {"json", 22}, {"declist", 23}, {"decimal", 19}, {"eda", 21},
        {"q", 15}, {"b", 16}, {"hex", 3}, {"modBase64", 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(_clsEncode::encodingModeFromName(c.name), c.mode) << (c.name ? c.name : "null");
    EXPECT_STREQ(_clsEncode::encodingModeName(5), "base64");
    _clsEncode enc;
    XString name;
    name.setFromUtf8("nonsense");
    // After the refused name the object is in mode 1, so a caller that ignores the result still
    // gets base64.
    EXPECT_FALSE(enc.setEncodingModeByName(name));
    EXPECT_EQ(enc.getEncodingMode(), 1);
    XString mode, file, charset;
    enc.getUuFileMode(mode);
    enc.getUuFileName(file);
    enc.getCharset(charset);
    EXPECT_STREQ(mode.getUtf8(), "644");
    EXPECT_STREQ(file.getUtf8(), "file.dat");
    EXPECT_STREQ(charset.getUtf8(), "utf-8");
}

TEST(ClsEncode, EncodingByMode)
{
    EXPECT_EQ(encodeIn(1, "abc"), "YWJj");
    EXPECT_EQ(encodeIn(24, "abc"), "YWJj\r\n");
    // The bits 111110 111111 1111(00) are 62, 63 and 60, hence '-', '_' and '8'. Mode 20 leaves
    // the group unpadded; mode 10 fills it with '='.
    EXPECT_EQ(encodeIn(20, "\xFB\xFF"), "-_8");
    EXPECT_EQ(encodeIn(10, "\xFB\xFF"), "-_8=");
    EXPECT_EQ(encodeIn(18, "\xAB\x01"), "ab:01");
    EXPECT_EQ(encodeIn(3, "\xAB\x01"), "AB01");
    // The bytes form one big-endian number, 1 * 256 + 0. The s suffix keeps the NUL, at which a
    // plain literal would end.
    EXPECT_EQ(encodeIn(19, "\x01\x00"s), "256");
    EXPECT_EQ(encodeIn(19, ""), "0");
    EXPECT_EQ(encodeIn(23, "\x01\xFF"), "1,255");
    // Mode 6 drops the UTF-8 byte order mark. The literal is split because the hex escape would
    // otherwise take the A as another digit.
    EXPECT_EQ(encodeIn(6, "\xEF\xBB\xBF" "A"), "A");
    EXPECT_EQ(encodeIn(22, "a\"b\\\n\x01"), "a\\\"b\\\\\\n\\u0001");
    // RFC 3986 and OAuth keep only the unreserved characters: ',' is escaped.
    EXPECT_EQ(encodeIn(13, "a,b c~"), "a%2Cb%20c~");
    EXPECT_EQ(encodeIn(14, "a,b"), "a%2Cb");
    EXPECT_EQ(encodeIn(4, "a,b"), "a,b");
    EXPECT_EQ(encodeIn(0, "abc"), "");
    _clsEncode enc;
    XString cs;
    cs.setFromUtf8("iso-8859-1");
    enc.setCharset(cs);
    EXPECT_EQ(encodeIn(15, "abc", &enc), "=?iso-8859-1?Q?abc?=");
    EXPECT_EQ(encodeIn(16, "abc", &enc), "=?iso-8859-1?B?YWJj?=");
    // The count character is 32 + 1, '!'. The four characters after it all stand for zero, since
    // space and backquote both decode to 0.
    EXPECT_EQ(encodeIn(8, "\0"s), "begin 644 file.dat\r\n! ```\r\n`\r\nend\r\n");
}

// A 512-bit value in the "decimal" encoding, both ways (checked with Python's int).
TEST(ClsEncode, DecimalOfLongByteStrings)
{
    Bytes bytes;
    // Starts at 1 because a leading zero byte leaves no trace in a number and could not come back
    // from decoding.
    for (int i = 1; i <= 64; ++i)
        bytes += char(i);
    const Bytes text = "52785833603464895924505196455835395749861094195642486808108138863402869537852026544579466671"
                       "752822414281401856143643660416162921950916138504990605852480";
    EXPECT_EQ(encodeIn(19, bytes), text);
    EXPECT_EQ(decodeIn(19, text), bytes);
    EXPECT_EQ(decodeIn(19, "-" + text + "x"), bytes);
    // Zero decodes to no bytes at all, the counterpart of empty input encoding as "0".
    EXPECT_EQ(decodeIn(19, "000"), "");
}

TEST(ClsEncode, DecodingByMode)
{
    bool ok = false;
    EXPECT_EQ(decodeIn(18, "AB:01"), "\xAB\x01");
    EXPECT_EQ(decodeIn(19, "256"), "\x01\x00"s);
    EXPECT_EQ(decodeIn(23, "1, 2,3"), "\x01\x02\x03");
    // 256 does not fit in a byte, so the call fails instead of wrapping to 0.
    EXPECT_EQ(decodeIn(23, "256", &ok), "");
    EXPECT_FALSE(ok);
    // Blanks are skipped and an odd digit count gets a leading zero: abc is read as 0A BC.
    EXPECT_EQ(decodeIn(3, " abc "), "\x0A\xBC");
    EXPECT_EQ(decodeIn(20, "-_8"), "\xFB\xFF");
    // The two escapes are a surrogate pair and must join into U+1F600, four UTF-8 bytes, not two
    // separate characters.
    EXPECT_EQ(decodeIn(22, "a\\u00e9\\ud83d\\ude00\\n"), "a\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_EQ(decodeIn(15, "=?utf-8?Q?caf=C3=A9?="), "caf\xC3\xA9");
    EXPECT_EQ(decodeIn(8, "no header", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(decodeIn(99, "abc", &ok), "");
    EXPECT_FALSE(ok);
    // Appending keeps earlier bytes, in base64 and qp alike.
    for (int mode : {1, 2}) {
        _clsEncode enc;
        enc.setEncodingMode(mode);
        XString in;
        in.setFromUtf8(mode == 1 ? "YWJj" : "abc");
        DataBuffer out;
        out.append("x", 1);
        LogNull log;
        enc.decodeString(in, out, true, log);
        EXPECT_EQ(bytesOf(out), "xabc") << mode;
    }
}

TEST(Uu, EncodingForms)
{
    Uu uu;
    StringBuffer one, n45, n46, empty;
    DataBuffer d;
    d.append("\0", 1);
    // Empty mode and name fall back to 644 and file.dat.
    uu.uuEncode(d, "", "", one);
    EXPECT_EQ(Bytes(one.getString()), "begin 644 file.dat\r\n! ```\r\n`\r\nend\r\n");
    DataBuffer b45;
    b45.append(Bytes(45, 'q').data(), 45);
    uu.uuEncode(b45, "600", " x.bin ", n45);
    EXPECT_EQ(Bytes(n45.getString()).substr(0, 18), "begin 600 x.bin\r\nM");
    // 45 bytes fill one line: the count character 'M' (32 + 45) and 60 data characters. The header
    // takes 17 characters, so the next line break is at 17 + 61.
    EXPECT_EQ(Bytes(n45.getString()).find("\r\n", 17), 17u + 61);
    DataBuffer nothing;
    // Without data nothing is written, not even the begin and end lines.
    uu.uuEncode(nothing, "644", "a", empty);
    EXPECT_EQ(empty.getSize(), 0u);
}

// Python's binascii reads our lines; we read uu files that Python writes.
TEST(Uu, MatchesPython)
{
    Bytes data;
    // 7 is odd, so the products run through all 256 byte values. 300 bytes make six full lines of
    // 45 and a short one of 30.
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>(i * 7);
    Uu uu;
    DataBuffer db;
    db.append(data.data(), static_cast<uint32_t>(data.size()));
    StringBuffer ours;
    uu.uuEncode(db, "644", "data.bin", ours);
    const Bytes decoded = runPython(
        "import sys,binascii\nlines=sys.stdin.buffer.read().split(b'\\r\\n')[1:]\nout=b''\n"
        "for l in lines:\n    if l in (b'`', b'end', b''): break\n    out += binascii.a2b_uu(l)\n"
        "sys.stdout.buffer.write(out)\n", Bytes(ours.getString(), ours.getSize()));
    EXPECT_EQ(hex(decoded), hex(data));
    // The header has a tab after the mode and blanks inside the name, and the lines end in a bare
    // LF, unlike the text uuEncode writes.
    const Bytes pyText = runPython(
        "import sys,binascii\ndata=sys.stdin.buffer.read()\nout=b'begin 755\\tname with space.txt\\n'\n"
        "for i in range(0,len(data),45):\n    out += binascii.b2a_uu(data[i:i+45])\n"
        "out += b'`\\nend\\n'\nsys.stdout.buffer.write(out)\n", data);
    DataBuffer back;
    StringBuffer mode, name;
    LogNull log;
    EXPECT_TRUE(uu.decodeOneFile(pyText.c_str(), back, mode, name, log));
    EXPECT_EQ(hex(bytesOf(back)), hex(data));
    EXPECT_STREQ(mode.getString(), "755");
    EXPECT_STREQ(name.getString(), "name with space.txt");
}

TEST(Uu, DecodeAllAndHeaders)
{
    LogNull log;
    Uu uu;
    // '#' announces 3 bytes; 86)C is 24, 22, 9, 35, whose 24 bits spell "abc". The junk line
    // before the first header must be skipped.
    const char *two = "x\nbegin 644 a.txt\n#86)C\n`\nend\nbegin 600 b.txt\n!80``\nend\n";
    ExtPtrArray buffers, names;
    EXPECT_EQ(uu.decodeAllFromText(two, buffers, names, log), 2);
    EXPECT_STREQ(names.sbAt(1)->getString(), "b.txt");
    EXPECT_EQ(bytesOf(*static_cast<DataBuffer *>(buffers.elementAt(0))), "abc");
    buffers.removeAllObjects();
    names.removeAllObjects();
    ExtPtrArray b2, n2;
    EXPECT_EQ(uu.decodeAllFromText("begin notoctal x\n", b2, n2, log), 0);
    DataBuffer out;
    // The header is matched in upper case too, and the zero-length line before "end" may be
    // absent.
    EXPECT_TRUE(uu.uuDecode("BEGIN 644 x\n#86)C\nend\n", false, out, log));
    EXPECT_STREQ(uu.getFilename(), "x");
    EXPECT_EQ(bytesOf(out), "abc");
    // A line shorter than it announces reads nothing past the text.
    DataBuffer cut;
    // 'M' promises 45 bytes, but the four characters that follow hold only 3.
    EXPECT_TRUE(uu.uuDecode("M86)C", false, cut, log));
}

TEST(Zd64, Helpers)
{
    EXPECT_EQ(zd64::joinHalves(0xFFFFFFFFu, 1), (int64_t(1) << 33) - 1);
    uint32_t lo = 0, hi = 0;
    zd64::splitHalves((int64_t(1) << 33) - 1, lo, hi);
    EXPECT_EQ(lo, 0xFFFFFFFFu);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(zd64::toUint32OrMax(4294967295LL), 0xFFFFFFFFu);
    EXPECT_EQ(zd64::toUint32OrMax(4294967296LL), 0xFFFFFFFFu);
    // Negative and too large values share the result of the true maximum, so the result alone does
    // not reveal an overflow.
    EXPECT_EQ(zd64::toUint32OrMax(-1), 0xFFFFFFFFu);
    EXPECT_FALSE(zd64::exceedsInt32(2147483647LL));
    EXPECT_TRUE(zd64::exceedsInt32(2147483648LL));
    EXPECT_EQ(zd64::toInt32OrZero(2147483648LL), 0);
    // The lowest 32-bit value also gives 0, so the lower bound is exclusive.
    EXPECT_EQ(zd64::toInt32OrZero(-2147483648LL), 0);
    EXPECT_EQ(zd64::toInt32OrZero(-5), -5);
    const struct {
        int64_t v;
        const char *text;
    } decimals[] = {{-1, "-1"}, {0, "0"}, {INT64_MIN, "-9223372036854775808"}, {INT64_MAX, "9223372036854775807"}};
    // INT64_MIN is the hard case: its magnitude does not fit in int64_t, so plain negation would
    // overflow.
    for (const auto &d : decimals) {
        StringBuffer sb;
        EXPECT_TRUE(zd64::appendDecimal(d.v, sb));
        EXPECT_STREQ(sb.getString(), d.text);
    }
    EXPECT_EQ(zd64::decimalToInt64(" -42abc"), -42);
    EXPECT_EQ(zd64::decimalToInt64("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(zd64::decimalToInt64("-99999999999999999999"), INT64_MIN);
    EXPECT_EQ(zd64::hexToInt64(" 1FFFFFFFF "), (int64_t(1) << 33) - 1);
    EXPECT_EQ(zd64::hexToInt64("ff"), 255);
    // Parsing stops at the blank after the digits: 6 * 64 + 4 * 8 + 4 = 420.
    EXPECT_EQ(zd64::octalToInt64("  644 rest"), 420);
    EXPECT_EQ(zd64::octalToInt64(nullptr), 0);
    char buf[70];
    EXPECT_STREQ(zd64::toText(255, buf, 16), "ff");
}

TEST(StringPair, LazyBuffers)
{
    StringPair *pair = StringPair::createNewObject("", nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_STREQ(pair->getKey(), "");
    EXPECT_STREQ(pair->getValue(), "");
    // The buffer belongs to the pair: a second call returns the same pointer, and text appended to
    // it shows in getKey.
    StringBuffer *key = pair->getKeyBuf();
    EXPECT_EQ(key, pair->getKeyBuf());
    key->append("name");
    EXPECT_STREQ(pair->getKey(), "name");
    pair->setValue("");
    EXPECT_STREQ(pair->getValue(), "");
    pair->setValue("v");
    // Emptying after a real value shows that the old text is cleared, not just that an unset value
    // reads as "".
    pair->setValue("");
    EXPECT_STREQ(pair->getValue(), "");
    ZandrelObject::deleteObject(pair);
}
