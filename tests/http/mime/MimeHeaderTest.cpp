// MIME headers: loading raw text (header ends, unfolding, Content-Type
// merging, code-page detection under several ANSI pages), look-ups and edits,
// and the HTTP and MIME writers; encoded output parsed back by Python.
#include <gtest/gtest.h>

#include <string>

#include "core/log/ZdLogger.h"
#include "core/platform/Psdk.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"
#include "tests/http/mime/MimeTestSupport.h"
#include "text/ZdCharset.h"

using namespace mimetest;

namespace {

std::string fieldValue(const MimeHeader &h, const char *name)
{
    StringBuffer out;
    LogNull log;
    return h.getFieldValue(name, out, log) ? out.getString() : "<none>";
}

// All six switches are off, so no field is left out; WritersAndSkips turns them on. The text ends
// with CRLF after the last field.
std::string httpText(MimeHeader &h)
{
    StringBuffer out;
    _zdCharset cs;
    LogNull log;
    h.getMimeHeaderHttp(out, cs, false, false, false, false, false, false, log);
    return out.getString();
}

// The code page is that of the output; the stored values are UTF-8 in the tests that use this.
// Unlike the HTTP text, the result has no line end after the last field.
std::string mimeText(MimeHeader &h, int32_t codePage)
{
    StringBuffer out;
    _zdCharset cs;
    cs.setByCodePage(codePage);
    LogNull log;
    h.getMimeHeader(out, nullptr, cs, false, log);
    return out.getString();
}

// Loading replaces the fields of an earlier load, so the tests reuse one header. The log is a
// parameter because one test reads its text back.
void load(MimeHeader &h, const char *text, LogBase &log)
{
    h.loadMimeHeaderText(text, nullptr, 0, StringBuffer(), log);
}

// Restores the process's ANSI code page.
struct AnsiPage {
    explicit AnsiPage(uint32_t cp) { PsdkWin32::setAnsiCodePage(cp); }
    // Runs on an early return from a failed ASSERT as well, so a forced page does not reach the
    // next test.
    ~AnsiPage() { PsdkWin32::setAnsiCodePage(0); }
};

} // namespace

TEST(MimeHeader, HeaderEndsAndUnfolding)
{
    // A real logger instead of LogNull, because the message about the LFLF ending is read back
    // below.
    _zdLogger log;
    MimeHeader h;
    load(h, "A: 1\nB: 2\n\nbody\n", log);
    ASSERT_EQ(h.getNumFields(), 2);
    EXPECT_EQ(fieldValue(h, "b"), "2");
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("Found LFLF to terminate MIME header, but not CRLFCRLF."));

    // Of the lines before the blank one, "From someone" and "NoColon" have no colon and are
    // dropped, which leaves two fields. Unfolding removes the CRLF but keeps the tab, and Y
    // belongs to the body.
    load(h, "X: 1\r\n\tcontinued\r\nFrom someone\r\nFrom: me\r\nNoColon\r\n\r\nY: body", log);
    ASSERT_EQ(h.getNumFields(), 2);
    EXPECT_EQ(fieldValue(h, "x"), "1\tcontinued");
    EXPECT_EQ(fieldValue(h, "FROM"), "me");
    EXPECT_EQ(fieldValue(h, "Y"), "<none>");

    // No blank line at all: the whole text is the header.
    load(h, "A: 1\nB: 2", log);
    EXPECT_EQ(h.getNumFields(), 2);
    // A lone CR is dropped when line ends are normalised.
    load(h, "A: 1\rB: 2", log);
    EXPECT_EQ(fieldValue(h, "A"), "1B: 2");
    // Null text empties the header; the fields from the load before do not survive.
    load(h, nullptr, log);
    EXPECT_EQ(h.getNumFields(), 0);
}

TEST(MimeHeader, ContentTypeKeepsFirstPlaceAndLastValue)
{
    LogNull log;
    MimeHeader h;
    // The later Content-Type takes the slot of the first, with its own spelling and value, so four
    // lines give three fields and index 0 reads "content-type".
    load(h, "Content-Type: a/b\r\nX: 1\r\ncontent-type: c/d\r\nY: 2\r\n\r\n", log);
    ASSERT_EQ(h.getNumFields(), 3);
    StringBuffer name;
    h.getFieldNameAt(0, name);
    EXPECT_STREQ(name.getString(), "content-type");
    EXPECT_EQ(fieldValue(h, "Content-Type"), "c/d");
    // As the last line the second one stays a field of its own.
    load(h, "Content-Type: a/b\r\nContent-Type: c/d\r\n\r\n", log);
    EXPECT_EQ(h.getNumFields(), 2);
}

TEST(MimeHeader, EncodedWordsAndIso2022)
{
    LogNull log;
    MimeHeader h;
    h.m_control.m_httpMode = 1;
    load(h, "Subject: =?iso-8859-1?Q?caf=E9?= ok\r\n\r\n", log);
    EXPECT_EQ(fieldValue(h, "subject"), "caf\xC3\xA9 ok");
    // The charset of the encoded word becomes the code page of the header: 28591 is ISO-8859-1.
    // Its byte E9 is stored as the UTF-8 pair C3 A9.
    EXPECT_EQ(h.getCodePage(), 28591);
    EXPECT_EQ(h.getFieldAt(0)->m_allowEncoding, 1);

    MimeHeader jp;
    // ESC $ B switches to two-byte Japanese characters and ESC ( B back to ASCII. The two
    // characters between them are converted on loading, so the page reported is UTF-8 and not a
    // Japanese one.
    load(jp, "Subject: \x1b$B$3$s\x1b(B\r\n\r\n", log);
    EXPECT_EQ(jp.getCodePage(), 65001);
    EXPECT_EQ(fieldValue(jp, "Subject"), "\xE3\x81\x93\xE3\x82\x93");
}

// One row of the detection table. The name becomes part of the test name, so it must be unique and
// made of letters and digits. The value is what the field must hold after loading, in UTF-8
// wherever a conversion took place.
struct CodePageCase {
    const char *name;
    uint32_t ansi;
    std::string header;
    int32_t codePage;
    std::string value;
};

class CodePageDetection : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageDetection, PicksThePageAndConverts)
{
    const CodePageCase &c = GetParam();
    // Must be set before the load, since the page is picked while the text is read.
    AnsiPage page(c.ansi);
    LogNull log;
    MimeHeader h;
    load(h, c.header.c_str(), log);
    EXPECT_EQ(h.getCodePage(), c.codePage);
    EXPECT_EQ(fieldValue(h, "X"), c.value);
}

// E9 with A9 is taken for Windows-1252 and converted; E9 with B0 is not, so its bytes stay as they
// are under 65001. C3 A9 is kept as UTF-8. A charset named in a Content-Type further down still
// applies to the X field above it: CF F0 becomes D0 9F D1 80. In the last row the text "shift_jis"
// in another field is enough to select 932 over the ANSI page.
INSTANTIATE_TEST_SUITE_P(
    Table, CodePageDetection,
    testing::Values(
        CodePageCase{"Ansi1252Probable", 1252, "X: caf\xE9 \xA9\r\n\r\n", 1252, "caf\xC3\xA9 \xC2\xA9"},
        CodePageCase{"Ansi1252Improbable", 1252, "X: caf\xE9 \xB0\r\n\r\n", 65001, "caf\xE9 \xB0"},
        CodePageCase{"Utf8LeadByte", 1252, "X: caf\xC3\xA9\r\n\r\n", 65001, "caf\xC3\xA9"},
        CodePageCase{"NamedWindows1251", 1252, "X: \xCF\xF0\r\n" "Content-Type: text/plain; charset=windows-1251\r\n\r\n",
                     1251, "\xD0\x9F\xD1\x80"},
        CodePageCase{"Ansi949", 949, "X: \xC7\xD1\r\n\r\n", 949, "\xED\x95\x9C"},
        CodePageCase{"Ansi932", 932, "X: \x82\xA0\r\n\r\n", 932, "\xE3\x81\x82"},
        CodePageCase{"ShiftJisNamed", 1252, "X: \x82\xA0\r\nY: shift_jis\r\n\r\n", 932, "\xE3\x81\x82"}),
    [](const testing::TestParamInfo<CodePageCase> &i) { return std::string(i.param.name); });

TEST(MimeHeader, EditingRules)
{
    LogNull log;
    MimeHeader h;
    // addField does not look for an existing field, so "A" and "a" are both kept and the count is
    // 3.
    h.addField("A", "1", false, log);
    h.addField("a", "2", false, log);
    h.addField("B", "3", true, log);
    EXPECT_EQ(h.getNumFields(), 3);
    // The values are joined in field order with a bare comma, no space.
    h.collapseMultiple("A", log);
    EXPECT_EQ(fieldValue(h, "a"), "1,2");
    // Replacing with a blank value removes the field, while addOrReplaceField with these flags
    // creates an empty one, which stays until removeEmptyFields.
    h.replaceField("b", "  ", log);
    EXPECT_FALSE(h.hasField("B"));
    h.addOrReplaceField("E", "", false, true, log);
    EXPECT_TRUE(h.hasField("e"));
    EXPECT_FALSE(h.hasField("") || h.hasField(nullptr) || h.hasField("A-"));
    h.replaceField("A", "x", log);
    EXPECT_EQ(fieldValue(h, "A"), "x");
    // The stored value is "x": this comparison ignores case, and the last argument of
    // hasFieldMatching decides whether the pattern does too.
    EXPECT_TRUE(h.hasFieldWithValue("a", "X"));
    EXPECT_TRUE(h.hasFieldMatching("a", "X*", true));
    EXPECT_FALSE(h.hasFieldMatching("a", "X*", false));
    h.removeEmptyFields();
    EXPECT_FALSE(h.hasField("E"));

    // The semicolon inside the quotes must not end the attribute. The look-up ignores the case of
    // the name and returns the value without quotes.
    h.replaceField("Content-Type", "multipart/form-data; boundary=\"a;b\"; charset=x", log);
    StringBuffer out;
    ASSERT_TRUE(h.getFieldAttribute("content-type", "BOUNDARY", out, log));
    EXPECT_STREQ(out.getString(), "a;b");
    EXPECT_FALSE(h.getFieldAttribute("content-type", "name", out, log));

    MimeHeader m;
    m.replaceField("Content-Type", "multipart/mixed", log);
    // A multipart type without a boundary gets a generated one, which is stored in the header: the
    // second call has to return the same text, or the header and the body parts would disagree.
    ASSERT_TRUE(m.getAddBoundary(out, log));
    EXPECT_EQ(out.getSize(), 36u);
    EXPECT_TRUE(out.beginsWith("------------0"));
    StringBuffer again;
    ASSERT_TRUE(m.getAddBoundary(again, log));
    EXPECT_STREQ(again.getString(), out.getString());
    // Only a multipart type gets a boundary; for text/plain the call fails.
    MimeHeader plain;
    plain.replaceField("Content-Type", "text/plain", log);
    EXPECT_FALSE(plain.getAddBoundary(out, log));
}

TEST(MimeHeader, WritersAndSkips)
{
    LogNull log;
    MimeHeader h;
    h.m_control.m_httpMode = 1;
    h.addField("Host", "example.com", false, log);
    h.addField("Content-Length", "5", false, log);
    h.addField("Expect", "100-continue", false, log);
    // The two writers differ at the end: the HTTP one closes the last field with CRLF, the MIME
    // one does not.
    EXPECT_EQ(httpText(h), "Host: example.com\r\nContent-Length: 5\r\nExpect: 100-continue\r\n");
    EXPECT_EQ(mimeText(h, 65001), "Host: example.com\r\nContent-Length: 5\r\nExpect: 100-continue");
    StringBuffer out;
    _zdCharset cs;
    // With every switch on, Content-Length and Expect are left out and Host remains.
    h.getMimeHeaderHttp(out, cs, true, true, true, true, true, true, log);
    EXPECT_STREQ(out.getString(), "Host: example.com\r\n");
    // HTTP mode writes 8-bit UTF-8 as it stands.
    h.addField("X-Name", "caf\xC3\xA9", false, log);
    EXPECT_NE(httpText(h).find("X-Name: caf\xC3\xA9\r\n"), std::string::npos);
}

TEST(MimeHeader, EncodedOutputParsesBackInPython)
{
    if (!requirePython("email"))
        return;
    LogNull log;
    // The values are UTF-8 whatever the output code page, since Python's answer is compared in
    // UTF-8: at 28591 the writer has to convert first and Python converts back. The first literal
    // is split before its last "e" because a hex escape would take that letter as another digit.
    struct Case {
        const char *name, *value;
        int32_t codePage;
    } cases[] = {
        {"Subject", "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBB" "l\xC3\xA9" "e", 65001},
        {"Subject", "caf\xC3\xA9 au lait", 28591},
        {"Subject", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8", 949},
        {"Subject", "a long plain subject line made of many words that will not fit on one single header line",
         65001},
        {"Content-Type", "text/plain; name=\"r\xC3\xA9sum\xC3\xA9.txt\"", 65001},
    };
    for (const auto &c : cases) {
        MimeHeader h;
        h.addField(c.name, c.value, false, log);
        std::string text = mimeText(h, c.codePage);
        // col restarts at each line feed and the CR is checked as well. On a folded first line the
        // CR stands at the column equal to the line's length, so 78 characters pass and 79 fail.
        for (size_t i = 0, col = 0; i < text.size(); ++i, ++col) {
            if (text[i] == '\n')
                col = 0;
            EXPECT_LE(col, 78u) << text;
        }
        std::string want = c.value;
        // For Content-Type only the decoded name parameter is compared; for Subject the whole
        // value must come back.
        if (std::string(c.name) == "Content-Type")
            EXPECT_EQ(peerHex({"param", hexOf(text), hexOf("name"), hexOf(c.name)}), "r\xC3\xA9sum\xC3\xA9.txt");
        else
            EXPECT_EQ(peerHex({"parse-field", hexOf(text), hexOf(c.name)}), want) << text;
    }
}

TEST(MimeHeader, DecodesWordsLikePython)
{
    if (!requirePython("email"))
        return;
    LogNull log;
    // The first value joins two encoded words of different charsets, where the space between them
    // must vanish. In the second, the underscore stands for a space and the plain text around the
    // word stays.
    const char *values[] = {
        "=?utf-8?B?w6lsw6h2ZQ==?= =?iso-8859-1?q?caf=E9?=",
        "plain =?UTF-8?Q?a_b=C3=A9?= tail",
        "=?iso-8859-2?Q?=B1=E6?=",
    };
    for (const char *v : values) {
        MimeHeader h;
        std::string line = std::string("Subject: ") + v + "\r\n\r\n";
        load(h, line.c_str(), log);
        EXPECT_EQ(fieldValue(h, "Subject"), peerHex({"decode-header", hexOf(v)})) << v;
    }
}
