// E-mail address lists: the parser against Python's getaddresses, the single
// address reader, and the writer parsed back by Python.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "http/mime/ZdEmailAddress.h"
#include "tests/http/mime/MimeTestSupport.h"

using namespace mimetest;

namespace {

// Returns (name, address) pairs in list order. The text is copied into std::string because the
// list owns the parsed objects. The parser's return value is not looked at, so a failed parse
// shows up as whatever pairs it left in the list.
std::vector<std::pair<std::string, std::string>> parse(const char *text)
{
    LogNull log;
    ExtPtrArray list;
    list.setOwnsItems(true);
    _zdEmailAddress::parseEmailAddressList(text, list, log);
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 0; i < list.getSize(); ++i) {
        auto *a = static_cast<_zdEmailAddress *>(list.elementAt(i));
        out.emplace_back(a->m_name.getUtf8(), a->m_address.getUtf8());
    }
    return out;
}

std::string asJson(const std::vector<std::pair<std::string, std::string>> &v)
{
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + std::string("[\"") + v[i].first + "\", \"" + v[i].second + "\"]";
    return s + "]\n";
}

} // namespace

TEST(EmailAddress, ListsAgreeWithPython)
{
    // requirePython records the failure itself, so this return ends the test as failed, not as
    // skipped.
    if (!requirePython("email"))
        return;
    // The first list has a comma inside quotes, which must not split the entry; the third mixes
    // bare and bracketed addresses with a space before a comma.
    const char *lists[] = {
        "\"Doe, John\" <john@example.com>, jane@example.com",
        "Mary Ann Smith <mary@example.com>",
        "a@b.c, d@e.f , <g@h.i>",
        "Bob <bob@example.com>, \"Al\" <al@example.com>",
    };
    for (const char *l : lists)
        EXPECT_EQ(asJson(parse(l)), peerText({"addresses", hexOf(l)})) << l;
}

TEST(EmailAddress, ParserEdgeCases)
{
    using V = std::vector<std::pair<std::string, std::string>>;
    // A bare word without an @ counts as an address with an empty name.
    EXPECT_EQ(parse("alice, bob"), (V{{"", "alice"}, {"", "bob"}}));
    // The encoded word is not decoded here; the quoted text loses its quotes and is joined on
    // without a space.
    EXPECT_EQ(parse("=?utf-8?Q?x?=\"y\" <a@b>"), (V{{"=?utf-8?Q?x?=y", "a@b"}}));
    // A bracketed word without an @ falls back into the name, again without a space, and the next
    // word supplies the address.
    EXPECT_EQ(parse("Team <notanaddress> x@y"), (V{{"Teamnotanaddress", "x@y"}}));
    EXPECT_EQ(parse("CN=Joe,O=Org"), (V{{"", "CN=Joe"}, {"", "O=Org"}}));
    // A broken encoded word is skipped and parsing goes on.
    V broken = parse("=?x?z <a@b>");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].second, "a@b");
    // With no further question mark after the opening one, nothing is returned, not even the a@b
    // that follows.
    EXPECT_EQ(parse("=?no-question-mark <a@b>"), V{});
    EXPECT_EQ(parse(""), V{});
    LogNull log;
    ExtPtrArray list;
    EXPECT_FALSE(_zdEmailAddress::parseEmailAddressList(nullptr, list, log));
}

TEST(EmailAddress, SingleAndDomain)
{
    LogNull log;
    _zdEmailAddress a;
    // The bracketed address wins although the name holds an @ too.
    ASSERT_TRUE(a.loadSingle("joe@home <joe@example.com>", log));
    EXPECT_STREQ(a.m_address.getUtf8(), "joe@example.com");
    EXPECT_STREQ(a.m_name.getUtf8(), "joe@home");
    // The single reader keeps an unquoted comma in the name, where the list parser would split the
    // text at it.
    ASSERT_TRUE(a.loadSingle("Doe, John <jd@example.com>", log));
    EXPECT_STREQ(a.m_name.getUtf8(), "Doe, John");
    EXPECT_FALSE(a.loadSingle("", log));
    StringBuffer d;
    EXPECT_TRUE(_zdEmailAddress::getDomain("Joe <joe@example.org>", d, log));
    EXPECT_STREQ(d.getString(), "example.org");
    // Without an @ the trimmed text itself is the domain. It replaces the earlier result in d and
    // is not appended to it.
    EXPECT_TRUE(_zdEmailAddress::getDomain("  host.only ", d, log));
    EXPECT_STREQ(d.getString(), "host.only");
}

TEST(EmailAddress, WriterQuotesEncodesAndBreaks)
{
    LogNull log;
    ExtPtrArray list;
    list.setOwnsItems(true);
    _zdEmailAddress::parseEmailAddressList(
        "\"J. Doe\" <jd@example.com>, J\xC3\xB6rg <jorg@example.com>, someone.with.a.long.name@example.com, "
        "another.long.address@example.com",
        list, log);
    ASSERT_EQ(list.getSize(), 4);
    StringBuffer out;
    _zdEmailAddress::emitAsMimeField(list, 65001, true, true, true, out, log);
    std::string s = out.getString();
    // rfind with position 0 tries only the start of the string, so this is a prefix check. The
    // name with a dot is quoted, and the non-ASCII one becomes a Q-encoded word in UTF-8 (code
    // page 65001).
    EXPECT_EQ(s.rfind("\"J. Doe\" <jd@example.com>, =?utf-8?Q?J=C3=B6rg?= <jorg@example.com>,", 0), 0u) << s;
    // A fold takes the place of the space after a comma: the line ends right at the comma and the
    // next one starts with a space.
    EXPECT_NE(s.find(",\r\n "), std::string::npos) << s;
    EXPECT_EQ(s.find(", \r\n"), std::string::npos) << s;
    if (!requirePython("email"))
        return;
    // The writer gives only the value, so the field name is put in front before Python unfolds and
    // decodes it.
    std::string field = "To: " + s;
    EXPECT_EQ(peerHex({"parse-field", hexOf(field), hexOf("To")}),
              "\"J. Doe\" <jd@example.com>, J\xC3\xB6rg <jorg@example.com>, someone.with.a.long.name@example.com, "
              "another.long.address@example.com");
}
