// Header fields: setting, classification, RFC 2231 pieces, folding and the
// attribute-list writer.
#include <gtest/gtest.h>

#include <string>

#include "core/log/LogBase.h"
#include "http/mime/MimeControl.h"
#include "http/mime/MimeField.h"
#include "tests/http/mime/MimeTestSupport.h"
#include "text/ZdCharset.h"

using namespace mimetest;

namespace {

// Gives the field as written, name included and without a final line end, which lets the tests
// compare whole strings. The code page selects the charset handed to the writer.
std::string emitted(MimeField &f, int32_t codePage, MimeControl &control)
{
    StringBuffer out;
    _zdCharset cs;
    cs.setByCodePage(codePage);
    LogNull log;
    f.emitMfEncoded(out, cs, control, log);
    return out.getString();
}

} // namespace

TEST(MimeField, SettingAndClassification)
{
    LogNull log;
    MimeControl mime, http;
    http.m_httpMode = 1;
    MimeField f;
    // The space inside the name becomes a hyphen, the tab in the value becomes a space, and blanks
    // at both ends of the value go away.
    ASSERT_TRUE(f.mfSetContentsSb(StringBuffer("Content Type:  text/plain;\tcharset=x  "), mime, log));
    EXPECT_STREQ(f.m_mfName.getString(), "Content-Type");
    EXPECT_STREQ(f.m_value.getString(), "text/plain; charset=x");
    EXPECT_EQ(f.m_fieldKind, MimeField::kAttributeList);
    // A line without a colon fails and also clears the name and value left by the call before.
    EXPECT_FALSE(f.mfSetContentsSb(StringBuffer("no colon"), mime, log));
    EXPECT_TRUE(f.m_mfName.isEmpty() && f.m_value.isEmpty());

    // The address field keeps its encoded word as given, while X-Subject, set below under the HTTP
    // control, is stored decoded as UTF-8 with encoding allowed and folding off.
    f.mfSetContents("To", "=?utf-8?Q?J=C3=B6rg?= <j@example.com>", mime, log);
    EXPECT_EQ(f.m_fieldKind, MimeField::kAddressList);
    EXPECT_STREQ(f.m_value.getString(), "=?utf-8?Q?J=C3=B6rg?= <j@example.com>");
    f.mfSetContents("X-Subject", "=?utf-8?Q?J=C3=B6rg?=", http, log);
    EXPECT_STREQ(f.m_value.getString(), "J\xC3\xB6rg");
    EXPECT_EQ(f.m_allowEncoding, 1);
    EXPECT_EQ(f.m_allowFolding, 0);
    // User-Agent is not folded even under the MIME control, which does fold a long Subject.
    f.mfSetContents("User-Agent", "x", mime, log);
    EXPECT_EQ(f.m_allowFolding, 0);

    // The caller owns the clone and must delete it. Names compare without regard to case.
    MimeField *c = f.clone();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->nameEquals("user-agent"));
    delete c;
    MimeField dead;
    // With the tag zeroed, even a well-formed line is refused.
    dead.m_tag = 0;
    EXPECT_FALSE(dead.mfSetContentsSb(StringBuffer("A: b"), mime, log));
}

TEST(MimeField, JoinsContinuationPieces)
{
    LogNull log;
    MimeControl mime;
    MimeField f;
    // Each piece is decoded and then joined under the plain name: the encoded word gives
    // "r\xC3\xA9", the second piece adds "sum.txt".
    f.mfSetContents("Content-Disposition",
                    "attachment; filename*0=\"=?utf-8?Q?r=C3=A9?=\"; filename*1=\"sum.txt\"; size=3", mime, log);
    // The removed piece leaves its separator behind.
    EXPECT_STREQ(f.m_value.getString(), "attachment; filename=\"r\xC3\xA9sum.txt\"; ; size=3");
    // A piece without its closing quote leaves the value as given.
    f.mfSetContents("Content-Disposition", "a; name*0=\"=?utf-8?Q?x?= ; name*1=\"y", mime, log);
    EXPECT_TRUE(f.m_value.containsSubstring("name*0="));
    EXPECT_FALSE(f.m_value.containsSubstring("NAME_RESULT"));
}

TEST(MimeField, FoldingRules)
{
    LogNull log;
    MimeControl mime;
    MimeField f;
    std::string words;
    // Twenty times five characters make 100; dropping the last space leaves 99. With "Subject: "
    // the line is 108 characters long, so it has to be folded.
    while (words.size() < 100)
        words += "word ";
    words.pop_back();
    f.mfSetContents("Subject", words.c_str(), mime, log);
    std::string out = emitted(f, 65001, mime);
    // br is the index of the CR and so the length of the first line.
    size_t br = out.find("\r\n ");
    ASSERT_NE(br, std::string::npos);
    EXPECT_GT(br, 68u);
    EXPECT_LE(br, 78u);
    std::string unfolded = out;
    // Removing only the CR and LF leaves the space that already stood between the words. The
    // comparison also proves that there was just one fold.
    unfolded.erase(br, 2);
    EXPECT_EQ(unfolded, "Subject: " + words);

    // 9 + 62 = 71 characters fit on one line, so there is no break.
    f.mfSetContents("Subject", std::string(60, 'a').append(" b").c_str(), mime, log);
    EXPECT_EQ(emitted(f, 65001, mime).find('\r'), std::string::npos);
    // The quoted part is 83 characters, 92 with the field name. The space inside the quotes is no
    // place to break, so the line stays too long and the fold comes at the first space after the
    // closing quote.
    std::string quoted = "\"" + std::string(40, 'q') + " " + std::string(40, 'q') + "\" end";
    f.mfSetContents("Subject", quoted.c_str(), mime, log);
    EXPECT_EQ(emitted(f, 65001, mime), "Subject: " + quoted.substr(0, quoted.size() - 4) + "\r\n end");
}

TEST(MimeField, AttributeListQuoting)
{
    LogNull log;
    MimeControl mime;
    MimeField f;
    f.mfSetContents("Content-Type", "text/plain; charset=\"utf-8\"; name=a.txt; empty=\"\"", mime, log);
    // Quotes are decided anew on writing: utf-8 loses them, a.txt gains them, and an empty value
    // keeps its pair.
    EXPECT_EQ(emitted(f, 65001, mime), "Content-Type: text/plain; charset=utf-8; name=\"a.txt\"; empty=\"\"");
    // Outside e-mail mode an address list is text that may break after a comma.
    f.mfSetContents("To", "first@example.com, second@example.com, third@example.com, fourth@example.com", mime, log);
    // On one line this would be 80 characters. The break falls after the second comma, at 42,
    // although the third address would still fit and end at 61.
    EXPECT_EQ(emitted(f, 65001, mime),
              "To: first@example.com, second@example.com,\r\n third@example.com, fourth@example.com");
}
