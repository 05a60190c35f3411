/*
 * Checks DataBuffer's named text encodings in both directions and its conversions between
 * character sets. The helpers decoded() and encoded() each make one call on a fresh buffer and
 * return printable text, with decoded bytes shown as lowercase hex, so a test compares plain
 * strings. Fixed examples pin down the names, separators and failures, and a Python run supplies
 * the expected values for a wider set of samples. The tests share no state and can run in any
 * order.
 */
#include "core/buffers/DataBuffer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/core/PeerOutput.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

std::string hexOf(const DataBuffer &db) { return toHex(db.getData(), db.getSize()); }

// Returns whatever was appended even when the call fails, so a test can check both the verdict and
// that nothing was left behind.
std::string decoded(const char *text, const char *name, bool *ok = nullptr)
{
    DataBuffer db;
    const bool r = db.appendEncoded(text, name);
    if (ok)
        *ok = r;
    return hexOf(db);
}

std::string encoded(const std::string &bytes, const char *name, bool *ok = nullptr)
{
    StringBuffer out;
    const bool r = DataBuffer::encodeBytes(name, bytes.data(), uint32_t(bytes.size()), out);
    if (ok)
        *ok = r;
    return out.getString();
}

} // namespace

TEST(DataBufferEncoding, NamesReachTheirDecoders)
{
    for (const char *name : {"base64", "Base64", "base-64", "BASE 64", "base64_mime"})
        EXPECT_EQ(decoded("aGk=", name), "6869") << name;
    EXPECT_EQ(decoded("SGk", "base64url"), "4869");
    // '-' and '_' stand for 62 and 63 and '8' for 60; their 18 bits give fb ff with two bits to
    // spare. The missing padding is accepted.
    EXPECT_EQ(decoded("-_8", "modBase64"), "fbff");
    EXPECT_EQ(decoded(" 0a1B ", "hex"), "0a1b");
    EXPECT_EQ(decoded("0a:1b", "fingerprint"), "0a1b");
    // Both %20 and '+' decode to a space (0x20).
    EXPECT_EQ(decoded("a%20b+c", "url"), "6120622063");
    EXPECT_EQ(decoded("abc", "ascii"), "616263");
    EXPECT_EQ(decoded("a\\u00e9", "json"), "61c3a9");
    EXPECT_EQ(decoded("=41=42", "quoted-printable"), "4142");
    EXPECT_EQ(decoded("MZXW6===", "base32"), "666f6f");
    EXPECT_EQ(decoded("65535", "decimal"), "ffff");
    EXPECT_EQ(decoded("caf\xC3\xA9", "utf-8"), "636166c3a9");
    // The text passed in is UTF-8, and the name picks the character set of the stored bytes: the
    // same letter is c3 a9 as utf-8 but e9 as windows-1252.
    EXPECT_EQ(decoded("caf\xC3\xA9", "windows-1252"), "636166e9");

    bool ok = true;
    EXPECT_EQ(decoded("a%20b", "url_oauth", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(decoded(" 1, 2,255", "declist", &ok), "0102ff");
    EXPECT_TRUE(ok);
    // Each list item must fit in one byte, so 256 and negative numbers fail.
    decoded("256", "declist", &ok);
    EXPECT_FALSE(ok);
    decoded("1,-2", "declist", &ok);
    EXPECT_FALSE(ok);
    decoded("0x", "hex", &ok);
    EXPECT_FALSE(ok);

    DataBuffer db;
    // A null or empty text succeeds and adds nothing, whereas a null name fails. The final
    // comparison confirms that none of these three calls left a byte behind.
    EXPECT_TRUE(db.appendEncoded(nullptr, "hex"));
    EXPECT_FALSE(db.appendEncoded("00", nullptr));
    EXPECT_TRUE(db.appendEncoded("", "hex"));
    // Base64 into a buffer that already holds bytes appends after them.
    db.appendChar(1);
    EXPECT_TRUE(db.appendEncoded("aGk=", "base64"));
    EXPECT_EQ(hexOf(db), "016869");
}

TEST(DataBufferEncoding, EncodersByName)
{
    const std::string bytes("\x0A\x1B", 2);
    EXPECT_EQ(encoded(bytes, "fingerprint"), "0a:1b");
    EXPECT_EQ(encoded(bytes, "hex"), "0A1B");
    EXPECT_EQ(encoded(bytes, "declist"), "10,27");
    EXPECT_EQ(encoded("\xfb\xff", "base64url"), "-_8");
    // The two URL-friendly alphabets are the same, but only modBase64 writes the padding.
    EXPECT_EQ(encoded("\xfb\xff", "modBase64"), "-_8=");
    EXPECT_EQ(encoded("a b", "url"), "a%20b");
    bool ok = true;
    // The old text shows that an unknown encoding name still clears the output.
    StringBuffer out("kept?");
    EXPECT_FALSE(DataBuffer::encodeBytes("nosuch", "x", 1, out));
    EXPECT_TRUE(out.isEmpty());

    const std::string text(40, 'x');
    const std::string qp20 = encoded(text, "qp-20", &ok);
    const std::string qp5 = encoded(text, "qp-5");
    EXPECT_TRUE(ok);
    // The number in the name limits the line length. If there were no soft break, find() would
    // return npos and this check would fail as well.
    EXPECT_LE(qp20.find("=\r\n"), 20u);
    EXPECT_LE(qp5.find("=\r\n"), 10u);
    // The first break comes after more than 5 but at most 10 characters, so a limit as small as 5
    // is raised rather than followed exactly.
    EXPECT_GT(qp5.find("=\r\n"), 5u);

    DataBuffer db;
    db.append("\x01\x02\x03", 3);
    StringBuffer range;
    // Asks for five bytes from offset 1 of a three-byte buffer: the count is cut to the two that
    // exist. An offset equal to the size is refused.
    EXPECT_TRUE(db.encodeRange("hex", 1, 5, range));
    EXPECT_STREQ(range.getString(), "0203");
    EXPECT_FALSE(db.encodeRange("hex", 3, 1, range));
}

// Encodings of random-looking bytes agree with Python's base64, binascii and quopri.
TEST(DataBufferEncoding, AgreesWithPython)
{
    std::vector<std::string> samples = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    std::string all;
    // 73 is odd, so 256 consecutive steps reach every byte value once, and 300 steps cover them
    // all.
    for (int i = 0; i < 300; ++i)
        all += char((i * 73 + 11) & 0xFF);
    samples.push_back(all);
    samples.push_back("line one\r\nline two = \t\r\n\xE9t\xE9");
    std::string args;
    // The leading x keeps the empty sample from vanishing as a shell argument; the script strips
    // it again.
    for (const std::string &s : samples)
        args += " x" + toHex(s.data(), s.size());
    const zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) +
                                 " -c 'import sys,base64,binascii,quopri\n"
                                 "for a in sys.argv[1:]:\n"
                                 "    b=bytes.fromhex(a[1:])\n"
                                 "    print(base64.b64encode(b).decode(), base64.b32encode(b).decode(), "
                                 "binascii.hexlify(b).decode().upper(), \"x\"+quopri.encodestring(b).hex())'" +
                                 args);
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    for (const std::string &s : samples) {
        std::string line, b64, b32, hex, qpHex;
        std::getline(lines, line);
        std::istringstream fields(line);
        fields >> b64 >> b32 >> hex >> qpHex;
        // For the empty sample Python prints three empty fields and then "x". Stream extraction
        // skips the blanks and would put that "x" in b64, so the fields are set by hand.
        if (s.empty()) {
            b64 = b32 = hex = "";
            qpHex = line.substr(line.find('x'));
        }
        EXPECT_EQ(encoded(s, "base64"), b64);
        EXPECT_EQ(encoded(s, "Base32"), b32);
        EXPECT_EQ(encoded(s, "hex"), hex);
        EXPECT_EQ(decoded(b64.c_str(), "base64"), toHex(s.data(), s.size()));
        EXPECT_EQ(decoded(b32.c_str(), "base32"), toHex(s.data(), s.size()));
        EXPECT_EQ(decoded(hex.c_str(), "hex"), toHex(s.data(), s.size()));
        // Python's quoted-printable text decodes back to the bytes (line breaks
        // in QP are CR LF by definition, so texts with bare ones are left out).
        const std::string qp = fromHex(qpHex.substr(1));
        if (s.find_first_of("\r\n") == std::string::npos) {
            EXPECT_EQ(decoded(qp.c_str(), "qp"), toHex(s.data(), s.size()));
        }
    }
}

TEST(DataBufferEncoding, XmlCharsets)
{
    DataBuffer bom;
    bom.append("\xEF\xBB\xBF<a/>", 7);
    LogNull log;
    EXPECT_TRUE(bom.convertXmlToUtf8(log));
    // The three bytes of the byte order mark are gone and only the markup is left.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bom.getData()), bom.getSize()), "<a/>");

    DataBuffer latin;
    latin.appendStr("<?xml version=\"1.0\" encoding = \"ISO-8859-1\"?><a>\xE9</a>");
    EXPECT_TRUE(latin.convertXmlToUtf8(log));
    EXPECT_NE(hexOf(latin).find("c3a9"), std::string::npos);

    DataBuffer utf16;
    // The length is given because the text contains zero bytes: two for the mark and two for each
    // of four characters.
    utf16.append("\xFF\xFE<\0a\0/\0>\0", 10);
    EXPECT_TRUE(utf16.convertXmlToUtf8(log));
    EXPECT_EQ(hexOf(utf16), toHex("<a/>", 4));

    DataBuffer none;
    EXPECT_FALSE(none.convertXmlToUtf8(log));

    StringBuffer enc;
    EXPECT_TRUE(DataBuffer::findXmlEncoding("<?xml version='1.0' encoding= 'utf-16'?>", enc));
    EXPECT_STREQ(enc.getString(), "utf-16");
    // An empty encoding value and a quote that is never closed both count as not found.
    EXPECT_FALSE(DataBuffer::findXmlEncoding("<?xml encoding=\"\"?>", enc));
    EXPECT_FALSE(DataBuffer::findXmlEncoding("encoding=\"open", enc));
    DataBuffer decl;
    decl.appendStr("<?xml encoding=\"Shift_JIS\"?>");
    EXPECT_TRUE(decl.getXmlEncoding(enc));
    EXPECT_STREQ(enc.getString(), "Shift_JIS");
    // Looking up the encoding must leave the buffer's size at the 28 characters of the
    // declaration.
    EXPECT_EQ(decl.getSize(), 28u);
}

TEST(DataBufferEncoding, SmallCharsetConversions)
{
    DataBuffer units;
    units.append("h\0\xE9\0", 4);
    // The old content shows that the conversion replaces the string instead of appending to it.
    StringBuffer sb("old");
    units.utf16LeToUtf8Sb(sb);
    EXPECT_STREQ(sb.getString(), "h\xC3\xA9");
    DataBuffer utf8;
    units.utf16LeToUtf8Db(utf8);
    EXPECT_EQ(hexOf(utf8), "68c3a9");

    DataBuffer latin;
    latin.append("caf\xE9", 4);
    XString x;
    EXPECT_TRUE(latin.charsetToXString("iso-8859-1", x));
    EXPECT_STREQ(x.getUtf8(), "caf\xC3\xA9");

    DataBuffer looksUtf8;
    looksUtf8.append("\xC3\xA9", 2);
    // Code page 65001 is UTF-8, which can hold this letter, so there is nothing to report. Plain
    // ASCII gives the same answer for code page 932.
    EXPECT_FALSE(looksUtf8.hasUtf8Latin1NotInCodePage(65001));
    DataBuffer plain;
    plain.appendStr("abc");
    EXPECT_FALSE(plain.hasUtf8Latin1NotInCodePage(932));
}
