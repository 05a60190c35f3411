// The public request description: each member reaches its own member of the
// request object, text in the wrapper's mode, the last-call flag by member
// kind, and the neutral answers of a wrapper without a request.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/ZdByteData.h"
#include "api/ZdHttpRequest.h"
#include "api/ZdString.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttpRequest.h"
#include "tests/api/ApiPeer.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"
#include "text/UnicodeTransform.h"

namespace {

// A request wrapper whose implementation could not be made.
class BareRequest : public ZdHttpRequest {
public:
    BareRequest() { m_core.detach(); }
};

ClsHttpRequest &implOf(ZdHttpRequest &w) { return *dynamic_cast<ClsHttpRequest *>(w.getImpl()); }

std::string str(const char *s) { return s ? s : "(null)"; }

struct TextProperty {
    const char *name;
    void (ZdHttpRequest::*put)(const char *);
    const char *(ZdHttpRequest::*ring)();
    void (ZdHttpRequest::*get)(ZdString &);
    void (ClsHttpRequest::*implGet)(XString &);
    const char *value;
    const char *want;
};

const TextProperty kTextProperties[] = {
    {"Boundary", &ZdHttpRequest::put_Boundary, &ZdHttpRequest::boundary, &ZdHttpRequest::get_Boundary,
     &ClsHttpRequest::get_Boundary, "----b0und", "----b0und"},
    {"Charset", &ZdHttpRequest::put_Charset, &ZdHttpRequest::charset, &ZdHttpRequest::get_Charset,
     &ClsHttpRequest::get_Charset, "iso-8859-1", "iso-8859-1"},
    {"ContentType", &ZdHttpRequest::put_ContentType, &ZdHttpRequest::contentType, &ZdHttpRequest::get_ContentType,
     &ClsHttpRequest::get_ContentType, " text/plain ", "text/plain"},
    {"Verb", &ZdHttpRequest::put_Verb, &ZdHttpRequest::verb, &ZdHttpRequest::get_Verb, &ClsHttpRequest::get_Verb,
     "PUT", "PUT"},
    {"HttpVersion", &ZdHttpRequest::put_HttpVersion, &ZdHttpRequest::httpVersion, &ZdHttpRequest::get_HttpVersion,
     &ClsHttpRequest::get_HttpVersion, "1.0", "1.0"},
    {"Path", &ZdHttpRequest::put_Path, &ZdHttpRequest::path, &ZdHttpRequest::get_Path, &ClsHttpRequest::get_Path,
     "\\dir\\file.php", "/dir/file.php"},
};

class RequestTextProperty : public ::testing::TestWithParam<TextProperty> {};

TEST_P(RequestTextProperty, ReachesItsOwnMemberAndLeavesTheFlag)
{
    const TextProperty &p = GetParam();
    ZdHttpRequest req;
    req.put_LastCallSucceeded(true);
    (req.*p.put)(p.value);
    EXPECT_STREQ((req.*p.ring)(), p.want);
    ZdString filled;
    (req.*p.get)(filled);
    EXPECT_STREQ(filled.getUtf8(), p.want);
    XString direct;
    (implOf(req).*p.implGet)(direct);
    EXPECT_STREQ(direct.getUtf8(), p.want);
    EXPECT_TRUE(req.get_LastCallSucceeded());

    // Without a request: setters do nothing, getters leave the string alone.
    BareRequest bare;
    (bare.*p.put)(p.value);
    EXPECT_STREQ((bare.*p.ring)(), "");
    ZdString untouched("kept", true);
    (bare.*p.get)(untouched);
    EXPECT_STREQ(untouched.getUtf8(), "kept");
}

INSTANTIATE_TEST_SUITE_P(All, RequestTextProperty, ::testing::ValuesIn(kTextProperties),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ZdHttpRequest, TextArgumentsFollowTheWrappersMode)
{
    AnsiCodePage page(1252);
    ZdHttpRequest req;
    req.put_Utf8(false);
    req.AddHeader("X-Name", "caf\xE9");
    req.put_Utf8(true);
    EXPECT_STREQ(req.headerField("X-Name"), "caf\xC3\xA9");
    req.put_Utf8(false);
    EXPECT_STREQ(req.headerField("X-Name"), "caf\xE9");
}

TEST(ZdHttpRequest, HeaderFieldsAndParamsThroughTheRingForms)
{
    ZdHttpRequest req;
    req.AddHeader("X-One", "1");
    req.AddHeader("X-Two", "2");
    req.AddParam("a", "1");
    req.AddParam("b", "x y&z");
    EXPECT_EQ(req.get_NumHeaderFields(), 2);
    EXPECT_EQ(req.get_NumParams(), 2);

    struct Case {
        const char *call;
        std::function<const char *()> ring;
        const char *want;  // null: the method fails and the flag reads false
    } cases[] = {
        {"headerField", [&] { return req.headerField("x-two"); }, "2"},
        {"getHeaderField missing", [&] { return req.getHeaderField("X-None"); }, nullptr},
        {"headerName", [&] { return req.headerName(0); }, "X-One"},
        {"getHeaderName", [&] { return req.getHeaderName(1); }, "X-Two"},
        {"headerValue", [&] { return req.headerValue(1); }, "2"},
        {"getHeaderValue out of range", [&] { return req.getHeaderValue(2); }, nullptr},
        {"headerName negative", [&] { return req.headerName(-1); }, nullptr},
        {"param", [&] { return req.param("b"); }, "x y&z"},
        {"getParam missing", [&] { return req.getParam("c"); }, nullptr},
        {"paramName", [&] { return req.paramName(1); }, "b"},
        {"getParamValue", [&] { return req.getParamValue(0); }, "1"},
        {"paramValue out of range", [&] { return req.paramValue(2); }, nullptr},
    };
    for (const Case &c : cases) {
        req.put_LastCallSucceeded(c.want == nullptr);
        EXPECT_EQ(str(c.ring()), str(c.want)) << c.call;
        EXPECT_EQ(req.get_LastCallSucceeded(), c.want != nullptr) << c.call;
    }

    // The encoded form decodes, by Python's parser, to the same pairs.
    const char *encoded = req.urlEncodedParams();
    ASSERT_NE(encoded, nullptr);
    EXPECT_STREQ(req.getUrlEncodedParams(), encoded);
    const zdtest::CommandResult parsed =
        zdtest::runPython("import sys, urllib.parse\nprint(urllib.parse.parse_qsl(sys.stdin.read()))\n", encoded);
    ASSERT_EQ(parsed.status, 0) << "python3 peer failed: " << parsed.out;
    EXPECT_EQ(parsed.out, "[('a', '1'), ('b', 'x y&z')]\n");

    EXPECT_TRUE(req.RemoveHeader("X-One"));
    EXPECT_EQ(req.get_NumHeaderFields(), 1);
    req.RemoveParam("a");
    EXPECT_EQ(req.get_NumParams(), 1);
    req.RemoveAllParams();
    EXPECT_EQ(req.get_NumParams(), 0);
    EXPECT_STREQ(req.urlEncodedParams(), "");
}

TEST(ZdHttpRequest, MethodsWithoutAResultLeaveTheFlagTrue)
{
    ZdHttpRequest req;
    struct Case {
        const char *call;
        std::function<void()> run;
    } cases[] = {
        {"AddHeader of an ignored field", [&] { req.AddHeader("Content-Length", "5"); }},
        {"AddParam", [&] { req.AddParam("n", "v"); }},
        {"RemoveParam of a missing name", [&] { req.RemoveParam("missing"); }},
        {"RemoveAllParams", [&] { req.RemoveAllParams(); }},
        {"SetFromUrl", [&] { req.SetFromUrl("http://h/p?q=1"); }},
        {"UseXmlHttp", [&] { req.UseXmlHttp("<a/>"); }},
        {"SetupGet", [&] { req.SetupGet(); }},
    };
    for (const Case &c : cases) {
        req.put_LastCallSucceeded(false);
        c.run();
        EXPECT_TRUE(req.get_LastCallSucceeded()) << c.call;
    }
    EXPECT_EQ(req.getHeaderField("Content-Length"), nullptr);
}

TEST(ZdHttpRequest, PresetsSetVerbAndContentType)
{
    struct Case {
        const char *name;
        void (ZdHttpRequest::*preset)();
        const char *verb;
        const char *contentType;
    } cases[] = {
        {"SetupGet", &ZdHttpRequest::SetupGet, "GET", ""},
        {"SetupHead", &ZdHttpRequest::SetupHead, "HEAD", ""},
        {"SetupPostForm", &ZdHttpRequest::SetupPostForm, "POST", "application/x-www-form-urlencoded"},
        {"SetupPostMultipart", &ZdHttpRequest::SetupPostMultipart, "POST", "multipart/form-data"},
        {"SetupPut", &ZdHttpRequest::SetupPut, "PUT", ""},
        {"SetupUploadPost", &ZdHttpRequest::SetupUploadPost, "POST", "multipart/form-data"},
        {"SetupUploadPut", &ZdHttpRequest::SetupUploadPut, "PUT", "multipart/form-data"},
    };
    for (const Case &c : cases) {
        ZdHttpRequest req;
        (req.*c.preset)();
        EXPECT_STREQ(req.verb(), c.verb) << c.name;
        EXPECT_STREQ(req.contentType(), c.contentType) << c.name;
    }
    ZdHttpRequest xml;
    xml.UseXmlHttp("<a>1</a>");
    EXPECT_STREQ(xml.verb(), "POST");
    EXPECT_STREQ(xml.contentType(), "text/xml");
}

TEST(ZdHttpRequest, SetFromUrlReplacesTheEarlierParams)
{
    ZdHttpRequest req;
    req.AddParam("old", "1");
    req.SetFromUrl("http://example.com/dir/page.php?x=1&y=two");
    EXPECT_STREQ(req.path(), "/dir/page.php");
    EXPECT_EQ(req.get_NumParams(), 2);
    EXPECT_EQ(req.param("old"), nullptr);
    EXPECT_STREQ(req.param("y"), "two");
    req.SetFromUrl("http://example.com/other");
    EXPECT_EQ(req.get_NumParams(), 0);
}

TEST(ZdHttpRequest, BodiesAndUploadPartsInTheGeneratedText)
{
    zdtest::TempDir dir;
    const std::string file = dir.file("part.txt");
    std::ofstream(file, std::ios::binary) << "file body";

    ZdHttpRequest req;
    req.SetupUploadPost();
    req.put_Path("/up");
    req.put_Boundary("BOUNDARY42");
    ASSERT_TRUE(req.AddFileForUpload2("f1", file.c_str(), "text/plain "));
    ASSERT_TRUE(req.AddStringForUpload2("s1", "s.txt", "string body", "utf-8", "text/csv"));
    ZdByteData bytes;
    bytes.appendStr("byte body");
    ASSERT_TRUE(req.AddBytesForUpload2("b1", "b.bin", bytes, "application/octet-stream"));
    ASSERT_TRUE(req.AddFileForUpload("f2", file.c_str()));

    ZdString text;
    ASSERT_TRUE(req.GenerateRequestText(text)) << req.lastLogText();
    const std::string t = text.getUtf8();
    EXPECT_EQ(t.rfind("POST /up HTTP/1.1\r\n", 0), 0u) << t;
    EXPECT_NE(t.find("multipart/form-data; boundary=BOUNDARY42"), std::string::npos) << t;
    // The part's type is stored without its trailing blank.
    EXPECT_NE(t.find("Content-Type: text/plain\r\n"), std::string::npos) << t;
    for (const char *piece : {"file body", "string body", "byte body", "text/csv", "name=\"b1\"", "name=\"f2\""})
        EXPECT_NE(t.find(piece), std::string::npos) << piece;
    EXPECT_EQ(str(req.generateRequestText()), t);

    struct Case {
        const char *name;
        std::function<bool(ZdHttpRequest &)> load;
        const char *body;  // null: the load fails
    } loads[] = {
        {"LoadBodyFromString", [](ZdHttpRequest &r) { return r.LoadBodyFromString("{\"k\":1}", "utf-8"); },
         "{\"k\":1}"},
        {"LoadBodyFromBytes", [&](ZdHttpRequest &r) { return r.LoadBodyFromBytes(bytes); }, "byte body"},
        {"LoadBodyFromFile", [&](ZdHttpRequest &r) { return r.LoadBodyFromFile(file.c_str()); }, "file body"},
        {"LoadBodyFromFile missing",
         [&](ZdHttpRequest &r) { return r.LoadBodyFromFile(dir.file("missing").c_str()); }, nullptr},
        {"StreamBodyFromFile", [&](ZdHttpRequest &r) { return r.StreamBodyFromFile(file.c_str()); }, "file body"},
        {"StreamChunkFromFile", [&](ZdHttpRequest &r) { return r.StreamChunkFromFile(file.c_str(), "5", "4"); },
         "body"},
    };
    for (const auto &c : loads) {
        ZdHttpRequest r;
        r.SetupPut();
        r.put_Path("/put");
        r.put_LastCallSucceeded(c.body == nullptr);
        EXPECT_EQ(c.load(r), c.body != nullptr) << c.name;
        EXPECT_EQ(r.get_LastCallSucceeded(), c.body != nullptr) << c.name;
        if (!c.body)
            continue;
        const std::string g = str(r.generateRequestText());
        const std::string body(c.body);
        EXPECT_EQ(g.substr(g.size() >= body.size() ? g.size() - body.size() : 0), body) << c.name << ": " << g;
    }
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file holds the request's bytes as they would go out: where the text form
// turns NUL bytes into blanks and reads the body in the charset, the file keeps
// every byte; an older, longer file leaves nothing behind.
TEST(ZdHttpRequest, GenerateRequestFileWritesTheRawRequest)
{
    zdtest::TempDir dir;
    const std::string path = dir.file("req.txt");
    std::ofstream(path, std::ios::binary) << std::string(5000, 'o');
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    ZdByteData bytes;
    bytes.append(reinterpret_cast<const unsigned char *>(binary.data()), uint32_t(binary.size()));
    ZdHttpRequest req;
    req.SetupPut();
    req.put_Path("/bin");
    req.AddHeader("X-Test", "1");
    ASSERT_TRUE(req.LoadBodyFromBytes(bytes));
    req.put_LastCallSucceeded(false);
    ASSERT_TRUE(req.GenerateRequestFile(path.c_str())) << req.lastLogText();
    EXPECT_TRUE(req.get_LastCallSucceeded());
    const std::string file = readAll(path);
    const size_t headEnd = file.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << file;
    const std::string head = file.substr(0, headEnd + 4);
    EXPECT_EQ(head.rfind("PUT /bin HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nX-Test: 1\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 256\r\n"), std::string::npos) << head;
    EXPECT_EQ(file.substr(headEnd + 4), binary);
    // Up to its body the file is the text form.
    const std::string text = str(req.generateRequestText());
    EXPECT_EQ(text.substr(0, head.size()), head);

    // A folder that does not exist cannot take the file.
    req.put_LastCallSucceeded(true);
    EXPECT_FALSE(req.GenerateRequestFile(dir.file("none/req.txt").c_str()));
    EXPECT_FALSE(req.get_LastCallSucceeded());
    BareRequest bare;
    EXPECT_FALSE(bare.GenerateRequestFile(path.c_str()));
}

TEST(ZdHttpRequest, SubHeadersAndTheEntireHeader)
{
    ZdHttpRequest req;
    req.SetupPostMultipart();
    ASSERT_TRUE(req.AddStringForUpload("s1", "a.txt", "alpha", "utf-8"));
    EXPECT_TRUE(req.AddSubHeader(0, "X-Part", "first"));
    EXPECT_FALSE(req.AddSubHeader(5, "X-Part", "none"));
    EXPECT_FALSE(req.get_LastCallSucceeded());
    EXPECT_NE(str(req.generateRequestText()).find("X-Part: first"), std::string::npos);

    req.put_Boundary("BB");
    req.put_EntireHeader("X-A: 1\r\nX-B: 2");
    EXPECT_STREQ(req.headerField("X-B"), "2");
    const std::string whole = req.entireHeader();
    EXPECT_NE(whole.find("X-A: 1"), std::string::npos) << whole;
    XString direct;
    implOf(req).get_EntireHeader(direct);
    EXPECT_EQ(whole, direct.getUtf8());

    EXPECT_TRUE(req.get_SendCharset() == implOf(req).get_SendCharset());
    req.put_SendCharset(!req.get_SendCharset());
    EXPECT_EQ(req.get_SendCharset(), implOf(req).get_SendCharset());
}

TEST(ZdHttpRequest, WithoutARequestEverythingAnswersNeutrally)
{
    BareRequest bare;
    ZdByteData bytes;
    bytes.appendStr("x");
    EXPECT_EQ(bare.get_NumHeaderFields(), 0);
    EXPECT_EQ(bare.get_NumParams(), 0);
    EXPECT_FALSE(bare.get_SendCharset());
    bare.put_SendCharset(true);
    EXPECT_STREQ(bare.contentType(), "");
    EXPECT_EQ(bare.getHeaderField("Content-Type"), nullptr);
    EXPECT_EQ(bare.generateRequestText(), nullptr);
    EXPECT_FALSE(bare.AddBytesForUpload("n", "f", bytes));
    EXPECT_FALSE(bare.LoadBodyFromString("t", "utf-8"));
    bare.AddHeader("X", "1");
    bare.SetupGet();
    bare.resetContent();
    EXPECT_FALSE(bare.get_LastCallSucceeded());
    EXPECT_STREQ(bare.lastLogText(), "m_base is NULL.");
}

TEST(ZdHttpRequest, FactoryAndAdoption)
{
    std::unique_ptr<ZdHttpRequest> made(ZdHttpRequest::createNew());
    ASSERT_NE(made, nullptr);
    made->put_Verb("DELETE");
    ClsBase *before = made->getImpl();
    made->attachImpl(nullptr);
    EXPECT_EQ(made->getImpl(), before);
    ClsHttpRequest *other = ClsHttpRequest::createNew();
    made->attachImpl(other);
    EXPECT_EQ(made->getImpl(), other);
    EXPECT_STREQ(made->verb(), "GET");
    made->resetContent();
    EXPECT_STREQ(made->verb(), "GET");
}

// Puts the process-wide binding code and four-byte flag back after a test.
class RequestBindingCode : public ::testing::Test {
protected:
    void TearDown() override
    {
        ClsBase::setBindingCode(0);
        fourByteUtf8Allowed.store(true);
    }
};

TEST(ZdHttpRequest, ARingStringLastsNineFurtherCallsAndTheTenthReusesIt)
{
    ZdHttpRequest req;
    for (int i = 0; i < 12; ++i)
        req.AddHeader(("X-" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
    // Start mid-ring: property and method forms share the ring.
    (void)req.verb();
    (void)req.path();
    const char *first = req.headerField("X-0");
    std::vector<const char *> later;
    for (int i = 1; i <= 9; ++i)
        later.push_back(i % 2 ? req.headerValue(i) : req.getHeaderValue(i));
    EXPECT_STREQ(first, "v0");
    for (int i = 1; i <= 9; ++i)
        EXPECT_STREQ(later[i - 1], ("v" + std::to_string(i)).c_str()) << i;
    std::set<const char *> distinct(later.begin(), later.end());
    distinct.insert(first);
    EXPECT_EQ(distinct.size(), 10u);

    // The slot a call fills is overwritten by the tenth call after it: held
    // here as the ring's own string, which lives as long as the wrapper.
    ZdString *slot = req.nextResultString();
    ASSERT_NE(slot, nullptr);
    slot->setStringUtf8("held");
    for (int i = 1; i <= 9; ++i)
        (void)req.headerValue(i);
    EXPECT_STREQ(slot->getUtf8(), "held");
    (void)req.headerValue(10);
    EXPECT_STREQ(slot->getUtf8(), "v10");

    // After clearing, the ring starts afresh with new strings.
    req.clearResultStrings();
    const char *fresh = req.headerValue(11);
    EXPECT_STREQ(fresh, "v11");
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(req.contentType(), "");
    EXPECT_STREQ(fresh, "v11");
}

TEST_F(RequestBindingCode, Code15StartsNewRequestsInUtf8Mode)
{
    AnsiCodePage page(1252);
    ZdHttpRequest before;
    EXPECT_FALSE(before.get_Utf8());
    before.setBindingCode(15);
    ZdHttpRequest req;
    EXPECT_TRUE(req.get_Utf8());
    req.AddHeader("X-Name", "caf\xC3\xA9");
    EXPECT_STREQ(req.headerField("X-Name"), "caf\xC3\xA9");
    req.put_Utf8(false);
    EXPECT_STREQ(req.headerField("X-Name"), "caf\xE9");
    // Code 15 keeps four-byte UTF-8; code 13 turns it into surrogate pairs.
    req.put_Utf8(true);
    req.AddHeader("X-Emoji", "\xF0\x9F\x98\x80");
    EXPECT_STREQ(req.headerField("X-Emoji"), "\xF0\x9F\x98\x80");
    req.setBindingCode(13);
    EXPECT_TRUE(ZdHttpRequest().get_Utf8());
    EXPECT_STREQ(req.headerField("X-Emoji"), "\xED\xA0\xBD\xED\xB8\x80");
}

} // namespace
