// Response bodies as UTF-8 text: by Content-Type, charset attribute, HTML
// meta tag, byte-order mark or the windows-1252 default; binary bodies come
// back as they are with an error entry.
#include <gtest/gtest.h>

#include "core/log/ZdLogger.h"
#include "http/engine/HttpResult.h"
#include "http/engine/HttpTextBody.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace {

// Each row of the table gives a Content-Type, a raw body and the expected bytes; the one
// parameterised test builds a response header from the row, converts the body and compares.
// Whether the body was judged binary is read from the log, because the conversion reports success
// either way.
struct TextCase {
    const char *name;
    const char *contentType;
    std::string body;
    std::string text;
    bool binary;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of TextCase. Failures
// then show the row's name.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class TextBody : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextBody, Converted)
{
    const TextCase &c = GetParam();
    _zdLogger log;
    HttpResult result;
    std::string head = "HTTP/1.1 200 OK\r\n";
    // An empty type leaves the header line out altogether, as the XML row needs.
    if (*c.contentType)
        head += std::string("Content-Type: ") + c.contentType + "\r\n";
    ASSERT_TRUE(result.response.setFromText((head + "\r\n").c_str(), log));
    DataBuffer body;
    body.append(c.body.data(), static_cast<uint32_t>(c.body.size()));
    StringBuffer out;
    EXPECT_TRUE(HttpTextBody::convertResponseBodyToUtf8(body, result, out, log));
    EXPECT_EQ(std::string(out.getString(), out.getSize()), c.text);
    // Comparing two booleans checks both directions: the entry must be there for binary rows and
    // absent for the others.
    EXPECT_EQ(authtest::logText(log).find("HTTP response body was binary (not text)") != std::string::npos, c.binary);
}

// In windows-1252 the byte 80 is the euro sign, E2 82 AC in UTF-8. A byte-order mark stays in the
// output, and a meta tag still names its old charset after conversion. JSON with a parameter is
// treated as binary. Row names become test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TextBody,
    ::testing::Values(
        TextCase{"JsonIsUtf8", "application/json", "{\"a\":\"\xC3\xA9\"}", "{\"a\":\"\xC3\xA9\"}", false},
        TextCase{"JsonWithParameterIsNotText", "application/json; charset=utf-8", "{}", "{}", true},
        TextCase{"CharsetAttribute", "text/plain; charset=iso-8859-1", "caf\xE9", "caf\xC3\xA9", false},
        TextCase{"HtmlMetaTag", "text/html",
                 "<html><head><meta charset=\"iso-8859-1\"></head><body>\xE9</body></html>",
                 "<html><head><meta charset=\"iso-8859-1\"></head><body>\xC3\xA9</body></html>", false},
        TextCase{"DefaultWindows1252", "text/plain", "\x80", "\xE2\x82\xAC", false},
        TextCase{"Utf8Preamble", "text/plain", "\xEF\xBB\xBFok", "\xEF\xBB\xBFok", false},
        TextCase{"XmlByDeclaration", "", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?><a/>", false},
        TextCase{"Image", "image/png", "\x89PNG", "\x89PNG", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
