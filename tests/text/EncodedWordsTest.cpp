/*
 * Covers encoded words in mail headers, RFC 2231 parameter values and percent-encoding. Words are
 * built and folded by a ContentCoding object, then read back by its QB decoders or by Python's
 * email.header; in the other direction, headers written by Python go through qbDecode. The comma
 * setting belongs to the coder object, while the decoders and the URL functions are static and
 * take all they need as arguments.
 */
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "core/strings/UrlEncode.h"
#include "text/coding/ContentCoding.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

// QB_DecodeToUtf8 works in place, so the text is first copied into a buffer that then holds the
// result. The input is a C string and ends at its first zero byte.
Bytes qbDecode(const char *text)
{
    StringBuffer s;
    s.append(text);
    LogNull log;
    ContentCoding::QB_DecodeToUtf8(s, log);
    return bytesOf(s);
}

} // namespace

TEST(EncodedWords, SingleWords)
{
    ContentCoding coder;
    StringBuffer q, comma, empty, b;
    // In the Q form a blank becomes '_', while '=' and '?' are escaped because they delimit the
    // word itself.
    coder.appendQEncodedWord("a b=c?", 6, "utf-8", q);
    EXPECT_EQ(bytesOf(q), "=?utf-8?Q?a_b=3Dc=3F?=");
    // The setting persists in the object, so a separate coder keeps it away from the other words.
    ContentCoding commaCoder;
    commaCoder.setEscapeCommaInQ(true);
    commaCoder.appendQEncodedWord("a,b", 3, "utf-8", comma);
    EXPECT_EQ(bytesOf(comma), "=?utf-8?Q?a=2Cb?=");
    // An empty charset name is written as utf-8.
    coder.appendQEncodedWord("x", 1, "", empty);
    EXPECT_EQ(bytesOf(empty), "=?utf-8?Q?x?=");
    coder.appendBEncodedWord("abc", 3, "iso-8859-1", b);
    EXPECT_EQ(bytesOf(b), "=?iso-8859-1?B?YWJj?=");
}

TEST(EncodedWords, Folding)
{
    ContentCoding coder;
    LogNull log;
    StringBuffer plainB, plainQ;
    // The B form leaves pure ASCII text unencoded, while the Q form wraps the same text in a word.
    // Callers see this difference.
    coder.encodeBWordsFolded("plain text", 10, true, 65001, "utf-8", plainB, log);
    EXPECT_EQ(bytesOf(plainB), "plain text");
    coder.encodeQWordsFolded("plain text", 10, true, 65001, "utf-8", plainQ);
    EXPECT_EQ(bytesOf(plainQ), "=?utf-8?Q?plain_text?=");
    // 61 bytes: one word while its UTF-16 form fits 100 bytes (Q); words otherwise.
    const Bytes longText = Bytes(30, 'a') + "\xC3\xA9" + Bytes(29, 'b');
    // The text has 60 characters, since the accented one takes two bytes. That is 120 bytes in
    // UTF-16 and over the limit, so at least two words result.
    StringBuffer q;
    coder.encodeQWordsFolded(longText.data(), static_cast<uint32_t>(longText.size()), true, 65001, "utf-8", q);
    EXPECT_NE(bytesOf(q).find("?=\r\n =?utf-8?Q?"), Bytes::npos);
    StringBuffer b;
    coder.encodeBWordsFolded(longText.data(), static_cast<uint32_t>(longText.size()), true, 65001, "utf-8", b, log);
    EXPECT_NE(bytesOf(b).find("?=\r\n =?utf-8?B?"), Bytes::npos);
    // Unfolded, the words read back as the text.
    for (const StringBuffer *words : {&q, &b}) {
        // Unfolding removes just the CRLF and leaves the blank that begins each continuation line.
        // The decoder drops a blank between two encoded words, so the text must come back without
        // extra spaces.
        Bytes unfolded = bytesOf(*words);
        for (size_t at; (at = unfolded.find("\r\n")) != Bytes::npos;)
            unfolded.erase(at, 2);
        EXPECT_EQ(qbDecode(unfolded.c_str()), longText);
    }
}

TEST(EncodedWords, Decoding)
{
    // The blank between two adjacent words disappears, even when one is Q and the other B. Between
    // plain text and a word it stays, as the next check shows.
    EXPECT_EQ(qbDecode("=?utf-8?Q?a?= =?utf-8?B?Yg==?="), "ab");
    EXPECT_EQ(qbDecode("x =?utf-8?Q?a?="), "x a");
    EXPECT_EQ(qbDecode("=?iso-8859-1?Q?caf=E9?="), "caf\xC3\xA9");
    // A charset name that is unknown or no real charset does not make the word fail: its bytes are
    // still decoded.
    EXPECT_EQ(qbDecode("=?8BIT?Q?a?="), "a");
    // A "=?" that begins no complete word ends the output, so the text after it is lost.
    EXPECT_EQ(qbDecode("price =? 5"), "price ");
    EXPECT_EQ(qbDecode("=?unknown-cs?Q?x?="), "x");
    StringBuffer in;
    in.append("a =?utf-8?Q?b?=  c");
    DataBuffer raw;
    ContentCoding::QB_DecodeToDb(in, raw);
    EXPECT_EQ(bytesOf(raw), "a bc"); // only leading blanks of a gap go
}

// Words written by Python's email.header decode to the same text here.
TEST(EncodedWords, MatchesPythonEmailHeader)
{
    // The literal is split before the 'e' because that letter is a hex digit and would otherwise
    // be read as part of the escape \x9F.
    const Bytes text = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC";
    for (const char *charset : {"utf-8", "iso-8859-15"}) {
        // ISO-8859-15 has the euro sign but not the two Japanese characters, so the script cuts
        // the last three characters, the blank included, when the text cannot be encoded.
        const Bytes header = runPython(
            std::string("import sys\nfrom email.header import Header\ntext = sys.stdin.buffer.read().decode('utf-8')\n"
                        "cs = '") + charset + "'\ntry:\n    text.encode(cs)\nexcept UnicodeError:\n    text = text[:-3]\n"
                        "sys.stdout.write(Header(text, cs).encode())\n", text);
        // The expected text is read back from the header itself, so it matches whether or not the
        // script has shortened the text.
        const Bytes expect = runPython(
            "import sys\nfrom email.header import decode_header, make_header\n"
            "sys.stdout.buffer.write(str(make_header(decode_header(sys.stdin.read()))).encode('utf-8'))\n", header);
        EXPECT_EQ(qbDecode(header.c_str()), expect) << header;
    }
    // And Python reads our words.
    ContentCoding coder;
    StringBuffer ours;
    coder.appendQEncodedWord(text.data(), static_cast<uint32_t>(text.size()), "utf-8", ours);
    const Bytes read = runPython("import sys\nfrom email.header import decode_header, make_header\n"
                                 "sys.stdout.buffer.write(str(make_header(decode_header(sys.stdin.read()))).encode('utf-8'))\n",
                                 bytesOf(ours));
    EXPECT_EQ(read, text);
}

TEST(EncodedWords, Rfc2231Values)
{
    LogNull log;
    // The charset is reported in lower case, and the language part is discarded. A value without
    // quotes names no charset: it is percent-decoded and the charset stays empty. The text comes
    // out as UTF-8, so E9 in ISO-8859-1 becomes C3 A9.
    const struct {
        const char *value;
        Bytes text;
        const char *charset;
    } cases[] = {
        {"UTF-8''%E2%82%AC", "\xE2\x82\xAC", "utf-8"},
        {"abc%20d", "abc d", ""},
        // A language part sits between the charset and the text.
        {"utf-8'en'%41", "A", "utf-8"},
        {"iso-8859-1'de'caf%E9", "caf\xC3\xA9", "iso-8859-1"},
    };
    for (const auto &c : cases) {
        StringBuffer value, out, charset;
        value.append(c.value);
        EXPECT_TRUE(ContentCoding::decodeStarEncoded(value, "utf-8", out, charset, log));
        EXPECT_EQ(bytesOf(out), c.text) << c.value;
        EXPECT_EQ(bytesOf(charset), c.charset) << c.value;
    }
}

TEST(UrlEncode, EncodersAndDecoder)
{
    // The sample holds the characters on which the encoders differ. The plain and RFC 1738 forms
    // keep the comma, RFC 1738 alone keeps '$' and escapes '~', and the other two agree on this
    // input.
    const Bytes text = "a b,c~$\xE9";
    StringBuffer plain, rfc3986, rfc1738, rfc2396, form;
    _zdUrlEncode::percentEncode(text.data(), static_cast<uint32_t>(text.size()), plain);
    _zdUrlEncode::percentEncodeRfc3986(text.data(), static_cast<uint32_t>(text.size()), rfc3986);
    _zdUrlEncode::percentEncodeRfc1738(text.data(), static_cast<uint32_t>(text.size()), rfc1738);
    _zdUrlEncode::percentEncodeRfc2396(text.data(), static_cast<uint32_t>(text.size()), rfc2396);
    // The form encoder takes a whole query: '=' and '&' stay as separators, and a blank becomes
    // '+'.
    _zdUrlEncode::formEncodeQuery("a=b&c d", 7, form);
    EXPECT_EQ(bytesOf(plain), "a%20b,c~%24%E9");
    EXPECT_EQ(bytesOf(rfc3986), "a%20b%2Cc~%24%E9");
    EXPECT_EQ(bytesOf(rfc1738), "a%20b,c%7E$%E9");
    EXPECT_EQ(bytesOf(rfc2396), "a%20b%2Cc~%24%E9");
    EXPECT_EQ(bytesOf(form), "a=b&c+d");
    // '+' decodes to a blank and %2b to a real plus. An escape cut off by the end of the text is
    // dropped, while "%zz" is not rejected and yields one byte.
    const struct {
        const char *in;
        Bytes out;
    } cases[] = {{"%41%62+%2b", "Ab +"}, {"abc%4", "abc"}, {"abc%", "abc"}, {"%zz", "\x43"}, {"", ""}};
    for (const auto &c : cases) {
        DataBuffer out;
        _zdUrlEncode::urlDecode(c.in, out);
        EXPECT_EQ(bytesOf(out), c.out) << c.in;
    }
    StringBuffer inPlace;
    inPlace.append("a b");
    _zdUrlEncode::urlEncodeSb(inPlace);
    EXPECT_EQ(bytesOf(inPlace), "a%20b");
    _zdUrlEncode::urlDecodeSb(inPlace);
    EXPECT_EQ(bytesOf(inPlace), "a b");
}

// RFC 3986 encoding is Python's quote() with only the unreserved characters kept.
TEST(UrlEncode, MatchesPython)
{
    Bytes all;
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    StringBuffer ours;
    _zdUrlEncode::percentEncodeRfc3986(all.data(), static_cast<uint32_t>(all.size()), ours);
    // Passing safe='~' replaces Python's default of '/', so the slash is escaped on both sides.
    EXPECT_EQ(bytesOf(ours), runPython("import sys,urllib.parse\n"
                                  "sys.stdout.write(urllib.parse.quote(sys.stdin.buffer.read(), safe='~'))\n", all));
    DataBuffer back;
    _zdUrlEncode::urlDecode(ours.getString(), back);
    EXPECT_EQ(bytesOf(back), all);
    // quote_plus writes a blank as '+' and a real plus as %2B, so the decoder can tell the two
    // apart.
    const Bytes form = runPython("import sys,urllib.parse\n"
                                 "sys.stdout.write(urllib.parse.quote_plus(sys.stdin.buffer.read()))\n", all);
    DataBuffer fromForm;
    _zdUrlEncode::urlDecode(form.c_str(), fromForm);
    EXPECT_EQ(bytesOf(fromForm), all);
}
