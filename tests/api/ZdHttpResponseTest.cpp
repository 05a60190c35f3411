// The public response over a real answer of the scripted peer: each member
// reaches its own member of the response object, ring forms and flags by
// member kind, dates in local time, adoption of a task's result, and the
// neutral answers of a wrapper without a response.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "api/ZdHttpResponse.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/strings/XString.h"
#include "core/tasks/ClsTask.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::ScriptedPeer;
using enginetest::sized;

// Checks a response wrapper against one posted answer built from the body and header fields below.
// The fixture starts the peer, posts to it and keeps the wrapper; the tests then compare the
// wrapper's members with values written here or with the implementation object reached through
// impl(). Text properties run from a table, one test per row, while cookies, headers, dates,
// saving and adoption have tests of their own. Where a test is about the success flag, it often
// sets the flag to the opposite of the expected value first, so a call that fails to write it
// shows up.
const char kBody[] = "h\xC3\xA9llo\nline two\n";

// Expected values in the tests come from these lines, so a changed date, cookie or parameter needs
// changed assertions too. Each line carries its own CRLF.
const char kFields[] = "Content-Type: text/plain; charset=utf-8\r\n"
                       "Date: Tue, 15 Nov 1994 08:12:31 GMT\r\n"
                       "Set-Cookie: sid=abc123; Domain=127.0.0.1; Path=/app; Expires=Wed, 21 Oct 2015 07:28:00 GMT\r\n"
                       "X-Multi: a; q=0.5\r\n";

// The process's local zone for one test (POSIX form, no zone data needed).
class LocalZone {
public:
    explicit LocalZone(const char *tz)
    {
        // Copied into a string at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz, 1);
        // The C library may go on using its parsed zone until tzset reads TZ again.
        tzset();
    }
    ~LocalZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        // Needed after the restore as well, or later tests in this process could still convert
        // with this test's zone.
        tzset();
    }
    // A copy would put the old zone back a second time, at the end of its own life.
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    std::string m_old;
};

// Building a std::string from null is undefined, so null becomes a visible text. Null and the
// empty string thus stay distinct in comparisons.
std::string str(const char *s) { return s ? s : "(null)"; }

class Answered : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can use response
    // without checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(peer.start({{"/r", {sized("200 OK", kBody, kFields)}}}));
        // Set before the post, because the response takes this mode over from the client and the
        // body is compared as UTF-8 bytes.
        http.put_Utf8(true);
        response.reset(http.PostJson(peer.url("/r").c_str(), "{}"));
        ASSERT_NE(response, nullptr) << http.lastLogText();
    }
    // Borrows the object behind the wrapper. It may be called only while response is held, since
    // the pointer is dereferenced unchecked.
    ClsHttpResponse &impl() { return *dynamic_cast<ClsHttpResponse *>(response->getImpl()); }

    ScriptedPeer peer;
    ZdHttp http;
    std::unique_ptr<ZdHttpResponse> response;
};

// Ties together three routes to one property: the returned string, the getter that fills a string,
// and the implementation's own getter, which serves as the reference.
struct TextProperty {
    const char *name;
    const char *(ZdHttpResponse::*ring)();
    void (ZdHttpResponse::*get)(ZdString &);
    void (ClsHttpResponse::*implGet)(XString &);
    const char *want;  // null: whatever the response object gives, not empty
};

const TextProperty kTextProperties[] = {
    {"BodyStr", &ZdHttpResponse::bodyStr, &ZdHttpResponse::get_BodyStr, &ClsHttpResponse::BodyStr, kBody},
    {"BodyQP", &ZdHttpResponse::bodyQP, &ZdHttpResponse::get_BodyQP, &ClsHttpResponse::BodyQP, nullptr},
    {"Charset", &ZdHttpResponse::charset, &ZdHttpResponse::get_Charset, &ClsHttpResponse::get_Charset, "utf-8"},
    {"DateStr", &ZdHttpResponse::dateStr, &ZdHttpResponse::get_DateStr, &ClsHttpResponse::get_DateStr, nullptr},
    {"Domain", &ZdHttpResponse::domain, &ZdHttpResponse::get_Domain, &ClsHttpResponse::get_Domain, "127.0.0.1"},
    {"FinalRedirectUrl", &ZdHttpResponse::finalRedirectUrl, &ZdHttpResponse::get_FinalRedirectUrl,
     &ClsHttpResponse::get_FinalRedirectUrl, ""},
    {"FullMime", &ZdHttpResponse::fullMime, &ZdHttpResponse::get_FullMime, &ClsHttpResponse::get_FullMime, nullptr},
    {"Header", &ZdHttpResponse::header, &ZdHttpResponse::get_Header, &ClsHttpResponse::Header, nullptr},
    {"StatusLine", &ZdHttpResponse::statusLine, &ZdHttpResponse::get_StatusLine, &ClsHttpResponse::get_StatusLine,
     "HTTP/1.1 200 OK"},
    {"StatusText", &ZdHttpResponse::statusText, &ZdHttpResponse::get_StatusText, &ClsHttpResponse::get_StatusText,
     "OK"},
};

// The fixture's setup runs anew for each row, so one property read cannot influence the next.
class ResponseTextProperty : public Answered, public ::testing::WithParamInterface<TextProperty> {};

TEST_P(ResponseTextProperty, ReachesItsOwnMember)
{
    const TextProperty &p = GetParam();
    XString direct;
    (impl().*p.implGet)(direct);
    const std::string want = p.want ? p.want : direct.getUtf8();
    // Without this check two empty strings would agree and the row would pass with nothing tested.
    if (!p.want) {
        EXPECT_NE(want, "");
    }
    EXPECT_EQ(direct.getUtf8(), want);
    // Property reads must leave the flag alone: it is cleared here and must still be false after
    // both reads have succeeded.
    response->put_LastCallSucceeded(false);
    EXPECT_EQ(str((*response.*p.ring)()), want);
    ZdString filled;
    (*response.*p.get)(filled);
    EXPECT_EQ(filled.getUtf8(), want);
    EXPECT_FALSE(response->get_LastCallSucceeded());

    // With no implementation a property's returned string is empty, not null, whereas headerName
    // returns null in the same state.
    ZdHttpResponse bare(0);
    EXPECT_STREQ((bare.*p.ring)(), "");
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, ResponseTextProperty, ::testing::ValuesIn(kTextProperties),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Answered, NumbersAndTheBody)
{
    EXPECT_EQ(response->statusCode(), 200);
    // sizeof counts the closing NUL, hence the minus one. The accented letter takes two bytes, so
    // 15 characters give a length of 16.
    EXPECT_EQ(response->get_ContentLength(), sizeof kBody - 1);
    EXPECT_EQ(response->get_ContentLength64(), static_cast<int64_t>(sizeof kBody - 1));
    EXPECT_EQ(response->get_NumCookies(), 1);
    EXPECT_EQ(response->get_NumHeaderFields(), impl().get_NumHeaderFields());
    // kFields supplies four fields; the lower bound leaves room for those the peer adds itself.
    EXPECT_GE(response->get_NumHeaderFields(), 5);
    ZdByteData body;
    // Earlier content shows that getBody replaces what the buffer held instead of appending to it.
    body.appendStr("old");
    response->getBody(body);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body.getData()), body.getSize()), kBody);
}

TEST_F(Answered, MethodsSetTheFlagAndTheirRingFormsAreNullOnFailure)
{
    // The answer sets a single cookie, so index 0 succeeds while 1 and 3 are out of range. X-Multi
    // is found under a lower-case name, and the cookie's domain has a leading dot that the Domain
    // property lacks.
    struct Case {
        const char *call;
        std::function<const char *()> ring;
        const char *want;  // null: the method fails
    } cases[] = {
        {"cookieName", [&] { return response->cookieName(0); }, "sid"},
        {"getCookieValue", [&] { return response->getCookieValue(0); }, "abc123"},
        {"cookiePath", [&] { return response->cookiePath(0); }, "/app"},
        {"getCookieDomain", [&] { return response->getCookieDomain(0); }, ".127.0.0.1"},
        {"cookieName out of range", [&] { return response->cookieName(1); }, nullptr},
        {"getCookieExpiresStr out of range", [&] { return response->getCookieExpiresStr(3); }, nullptr},
        {"headerField", [&] { return response->headerField("x-multi"); }, "a; q=0.5"},
        {"getHeaderField missing", [&] { return response->getHeaderField("X-None"); }, nullptr},
        {"headerFieldAttr", [&] { return response->headerFieldAttr("X-Multi", "q"); }, "0.5"},
        {"getHeaderFieldAttr", [&] { return response->getHeaderFieldAttr("Content-Type", "charset"); }, "utf-8"},
        {"getHeaderName out of range", [&] { return response->getHeaderName(99); }, nullptr},
        {"headerValue negative", [&] { return response->headerValue(-1); }, nullptr},
        {"urlEncParamValue", [&] { return response->urlEncParamValue("a=1&b=x%20y", "b"); }, "x y"},
        {"urlEncParamValue missing", [&] { return response->urlEncParamValue("a=1", "b"); }, nullptr},
    };
    for (const Case &c : cases) {
        // Starts from the wrong value: cookieName(0) must turn the flag from false to true,
        // cookieName(1) from true to false.
        response->put_LastCallSucceeded(c.want == nullptr);
        EXPECT_EQ(str(c.ring()), str(c.want)) << c.call;
        EXPECT_EQ(response->get_LastCallSucceeded(), c.want != nullptr) << c.call;
    }
    EXPECT_NE(response->cookieExpiresStr(0), nullptr);

    // Names and values by index, against the response object itself.
    for (int i = 0; i < response->get_NumHeaderFields(); ++i) {
        XString name, value;
        ASSERT_TRUE(impl().GetHeaderName(i, name));
        ASSERT_TRUE(impl().GetHeaderValue(i, value));
        EXPECT_STREQ(response->headerName(i), name.getUtf8()) << i;
        EXPECT_STREQ(response->getHeaderValue(i), value.getUtf8()) << i;
        ZdString viaGetter;
        EXPECT_TRUE(response->GetHeaderName(i, viaGetter));
        EXPECT_STREQ(viaGetter.getUtf8(), name.getUtf8());
    }
}

TEST_F(Answered, DatesComeInLocalTime)
{
    // POSIX zones count the hours to add to local time to reach UTC, so -9 means nine hours east.
    // The zone must be in place before the first date is read.
    LocalZone zone("KST-9");
    win32::SYSTEMTIME date{};
    response->get_Date(date);
    EXPECT_EQ(date.wYear, 1994);
    EXPECT_EQ(date.wMonth, 11);
    EXPECT_EQ(date.wDay, 15);
    // 08:12:31 GMT plus nine hours is 17:12:31, still on the 15th.
    EXPECT_EQ(date.wHour, 17);
    EXPECT_EQ(date.wMinute, 12);
    EXPECT_EQ(date.wSecond, 31);

    win32::SYSTEMTIME expires{};
    ASSERT_TRUE(response->GetCookieExpires(0, expires));
    EXPECT_TRUE(response->get_LastCallSucceeded());
    EXPECT_EQ(expires.wYear, 2015);
    EXPECT_EQ(expires.wMonth, 10);
    EXPECT_EQ(expires.wDay, 21);
    // 07:28 GMT becomes 16:28 on the same day.
    EXPECT_EQ(expires.wHour, 16);
    EXPECT_EQ(expires.wMinute, 28);

    win32::SYSTEMTIME untouched{};
    // A marker value: a failed call must not write to the caller's structure.
    untouched.wYear = 1;
    EXPECT_FALSE(response->GetCookieExpires(4, untouched));
    EXPECT_FALSE(response->get_LastCallSucceeded());
    EXPECT_EQ(untouched.wYear, 1);
}

TEST_F(Answered, SavesTheBody)
{
    zdtest::TempDir dir;
    auto read = [](const std::string &path) {
        // Binary mode keeps line ends as stored, which the comparisons below depend on. A file
        // that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    ASSERT_TRUE(response->SaveBodyBinary(dir.file("bin").c_str()));
    EXPECT_EQ(read(dir.file("bin")), kBody);
    ASSERT_TRUE(response->SaveBodyText(true, dir.file("crlf").c_str()));
    // Each of the two bare LFs gains a CR, so 16 bytes become 18, while the accented letter stays
    // in UTF-8.
    EXPECT_EQ(read(dir.file("crlf")), "h\xC3\xA9llo\r\nline two\r\n");
    ASSERT_TRUE(response->SaveBodyText(false, dir.file("lf").c_str()));
    EXPECT_EQ(read(dir.file("lf")), kBody);
    EXPECT_FALSE(response->SaveBodyBinary(dir.file("no/such/dir/file").c_str()));
    EXPECT_FALSE(response->get_LastCallSucceeded());
}

TEST_F(Answered, AdoptsTheResponseOfAFinishedTask)
{
    ClsTask *task = ClsTask::createNew();
    // The task holds its own reference next to the wrapper's.
    impl().addRef();
    task->setResultObject(&impl());
    // Pairs with the addRef above, which kept the object referenced while it was handed to the
    // task.
    impl().release();
    ZdTask wrapper;
    wrapper.attachTask(task);

    ZdHttpResponse adopted;
    adopted.put_LastCallSucceeded(false);
    ASSERT_TRUE(adopted.adoptTaskResult(wrapper));
    // Adoption shares the very same object and makes no copy, which is why a flag set through one
    // wrapper is seen through the other.
    EXPECT_EQ(adopted.getImpl(), response->getImpl());
    EXPECT_EQ(adopted.statusCode(), 200);
    // The flag and log are the adopted response's.
    response->put_LastCallSucceeded(true);
    EXPECT_TRUE(adopted.get_LastCallSucceeded());
    // Adopting the object already held must succeed too, without dropping it on the way.
    EXPECT_TRUE(adopted.adoptTaskResult(wrapper));
    // With the first wrapper gone, the body must still be readable through the adopted one.
    response.reset();
    EXPECT_STREQ(adopted.bodyStr(), kBody);

    // A task without a response result keeps the held one.
    ZdTask empty;
    ZdHttpResponse keeps;
    ClsBase *held = keeps.getImpl();
    EXPECT_FALSE(keeps.adoptTaskResult(empty));
    EXPECT_EQ(keeps.getImpl(), held);
    ClsTask *other = ClsTask::createNew();
    // The result here is an object, but of another class: a task instead of a response.
    other->setResultObject(ClsTask::createNew());
    ZdTask wrongClass;
    wrongClass.attachTask(other);
    EXPECT_FALSE(keeps.adoptTaskResult(wrongClass));
    EXPECT_EQ(keeps.getImpl(), held);
}

TEST(ZdHttpResponse, WithoutAResponseEverythingAnswersNeutrally)
{
    ZdHttpResponse bare(0);
    EXPECT_EQ(bare.statusCode(), 0);
    EXPECT_EQ(bare.get_ContentLength(), 0u);
    EXPECT_EQ(bare.get_ContentLength64(), 0);
    EXPECT_EQ(bare.get_NumCookies(), 0);
    EXPECT_EQ(bare.get_NumHeaderFields(), 0);
    win32::SYSTEMTIME date{};
    date.wYear = 7;
    bare.get_Date(date);
    EXPECT_EQ(date.wYear, 7);
    ZdByteData body;
    // Unlike a real response, which replaces the content, a wrapper without one leaves the four
    // bytes alone.
    body.appendStr("kept");
    bare.getBody(body);
    EXPECT_EQ(body.getSize(), 4u);
    EXPECT_EQ(bare.headerName(0), nullptr);
    EXPECT_FALSE(bare.SaveBodyBinary("/tmp/never"));
    EXPECT_FALSE(bare.GetCookieExpires(0, date));
    bare.resetContent();
    // Even the log has a fixed answer when there is no object to ask.
    EXPECT_STREQ(bare.lastLogText(), "m_base is NULL.");

    // A fresh response: no request made, status 0 and an empty (not null) body.
    std::unique_ptr<ZdHttpResponse> fresh(ZdHttpResponse::createNew());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->statusCode(), 0);
    ASSERT_NE(fresh->bodyStr(), nullptr);
    EXPECT_STREQ(fresh->bodyStr(), "");
}

} // namespace
