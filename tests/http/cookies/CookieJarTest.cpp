// Cookie jars: file names, memory and file modes, the XML checked by xmllint,
// the name escaping round trip, names the jar cannot hold, expired cookies,
// and two clients writing one directory at once.
#include <gtest/gtest.h>

#include "tests/support/Command.h"

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/containers/ZdHashMap.h"
#include "core/log/ZdLogger.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/cookies/ZdCookieJar.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace {

std::unique_ptr<_zdCookie> cookie(const char *name, const char *value, const char *domain = "h.example",
                                  const char *path = "/")
{
    std::unique_ptr<_zdCookie> c(_zdCookie::createNew());
    c->setNameValue(name, value);
    c->setDomain(domain);
    c->path.setString(path);
    return c;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string header(const char *dir, _zdHashMap *store, const char *host, const char *path)
{
    CookieMgr mgr;
    LogNull log;
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(dir, store, StringBuffer(host), path, log));
    StringBuffer out;
    if (jar)
        jar->getCookieHeaderValue(StringBuffer(host), false, path, out, log);
    return out.getString();
}

void expectWellFormed(const std::string &path)
{
    int code = -1;
    zdtest::CommandResult out_ = zdtest::runCommand("xmllint --noout " + zdtest::shellQuote(path) + " 2>&1");
        std::string out = out_.out;
        code = out_.status;
    EXPECT_EQ(code, 0) << out;
}

struct JarDir {
    zdtest::TempDir tempDir;
    std::string dir = tempDir.path().string();
};

} // namespace

TEST(CookieJar, FileNamesAndPaths)
{
    StringBuffer a, b, p;
    ASSERT_TRUE(CookieMgr::getCookieFilename(StringBuffer("WWW.Example.com:8080"), a));
    ASSERT_TRUE(CookieMgr::getCookieFilename(StringBuffer("example.com"), b));
    EXPECT_STREQ(a.getString(), "example_com.xml");
    EXPECT_STREQ(b.getString(), "example_com.xml");
    EXPECT_FALSE(CookieMgr::getCookieFilename(StringBuffer("."), a));
    CookieMgr mgr;
    ASSERT_TRUE(mgr.getCookieFilePath("C:\\jars", StringBuffer("example.com"), p));
    EXPECT_STREQ(p.getString(), "C:\\jars/example_com.xml");
    p.clear();
    mgr.getCookieFilePath("/tmp/j/", StringBuffer("example.com"), p);
    EXPECT_STREQ(p.getString(), "/tmp/j/example_com.xml");
    _zdHashMap store;
    EXPECT_TRUE(CookieMgr::isMemoryMode("Memory", &store));
    EXPECT_FALSE(CookieMgr::isMemoryMode("Memory", nullptr));
}

TEST(CookieJar, FileModeRoundTripAndEscaping)
{
    if (!authtest::haveProgram("xmllint")) {
        ADD_FAILURE() << "xmllint (libxml2-utils) is needed";
        return;
    }
    JarDir d;
    CookieMgr mgr;
    _zdLogger log;
    StringBuffer host("www.h.example");
    auto a = cookie("a*b|c", "v1");
    auto b = cookie("sid", "root", "h.example", "/");
    auto c = cookie("sid", "app", "h.example", "/app");
    auto bad = cookie("1st", "lost");
    auto s = cookie("s", "x");
    s->secure = true;
    s->version = 1;
    s->maxAge = 60;
    for (auto *k : {a.get(), b.get(), c.get(), s.get()})
        ASSERT_TRUE(mgr.saveCookie(d.dir.c_str(), nullptr, host, *k, log, nullptr));
    EXPECT_FALSE(mgr.saveCookie(d.dir.c_str(), nullptr, host, *bad, log, nullptr));
    std::string file = d.dir + "/h_example.xml";
    std::string xml = readFile(file);
    EXPECT_NE(xml.find("<a__ASTERISK__b__VERTBAR__c>v1</a__ASTERISK__b__VERTBAR__c>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("lost"), std::string::npos);
    EXPECT_NE(xml.find("key=\"h.example,/,s\" v=\"1\" maxAge=\"60\" secure=\"yes\""), std::string::npos) << xml;
    expectWellFormed(file);
    StringBuffer text;
    log.getText(text);
    EXPECT_TRUE(text.containsSubstring("1st"));
    EXPECT_FALSE(text.containsSubstring("lost"));

    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(d.dir.c_str(), nullptr, host, "/app/x", log));
    ASSERT_TRUE(jar);
    ASSERT_EQ(jar->getNumCookies(), 4);
    EXPECT_STREQ(jar->getCookie(0)->name.getString(), "a*b|c");
    EXPECT_EQ(jar->getCookie(3)->maxAge, 60);
    // Host-only cookies of h.example are not sent to www.h.example, whose jar file it shares.
    StringBuffer out;
    jar->getCookieHeaderValue(host, false, "/app/x", out, log);
    EXPECT_STREQ(out.getString(), "");
    StringBuffer exact("h.example");
    // Both cookies named sid go, the one with the longer path first.
    jar->getCookieHeaderValue(exact, false, "/app/x", out, log);
    EXPECT_STREQ(out.getString(), "sid=app; a*b|c=v1; sid=root");
    jar->getCookieHeaderValue(exact, true, "/app/x", out, log);
    EXPECT_STREQ(out.getString(), "sid=app; a*b|c=v1; sid=root; s=x");

    // Replacing keeps the place; an expired copy deletes it.
    auto again = cookie("sid", "root2");
    ASSERT_TRUE(mgr.saveCookie(d.dir.c_str(), nullptr, host, *again, log, nullptr));
    EXPECT_EQ(header(d.dir.c_str(), nullptr, "h.example", "/"), "a*b|c=v1; sid=root2");
    again->expire.setString("Thu, 01 Jan 1970 00:00:00 GMT");
    ASSERT_TRUE(mgr.saveCookie(d.dir.c_str(), nullptr, host, *again, log, nullptr));
    EXPECT_EQ(header(d.dir.c_str(), nullptr, "h.example", "/"), "a*b|c=v1");
    auto never = cookie("never", "x");
    never->expire.setString("Thu, 01 Jan 1970 00:00:00 GMT");
    std::string before = readFile(file);
    EXPECT_TRUE(mgr.saveCookie(d.dir.c_str(), nullptr, host, *never, log, nullptr));
    EXPECT_EQ(readFile(file), before);
    expectWellFormed(file);
}

TEST(CookieJar, MemoryModeAndOldJars)
{
    _zdHashMap store;
    CookieMgr mgr;
    LogNull log;
    auto a = cookie("a", "1", "h.example");
    ASSERT_TRUE(mgr.saveCookie("memory", &store, StringBuffer("h.example"), *a, log, nullptr));
    StringBuffer xml;
    ASSERT_TRUE(store.lookupStr("h_example.xml", xml));
    EXPECT_TRUE(xml.containsSubstring("<cookies>"));
    EXPECT_EQ(header("memory", &store, "h.example", "/"), "a=1");
    EXPECT_EQ(header("", &store, "www.h.example", "/"), "");

    // A jar written before: no "v" means no maxAge or discard; an expired cookie stays in the text.
    store.removeKey("h_example.xml");
    store.insertStr("h_example.xml",
                    "<?xml version=\"1.0\"?><cookies>"
                    "<cookie key=\"h.example,/,old\" maxAge=\"5\" discard=\"yes\"><old>1</old></cookie>"
                    "<cookie key=\"nocomma\"><x>1</x></cookie>"
                    "<cookie key=\"h.example,/,gone\" v=\"1\" expire=\"Thu, 01 Jan 1970 00:00:00 GMT\"><gone>1</gone></cookie>"
                    "</cookies>");
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar("memory", &store, StringBuffer("h.example"), "/", log));
    ASSERT_TRUE(jar);
    ASSERT_EQ(jar->getNumCookies(), 1);
    EXPECT_EQ(jar->getCookie(0)->version, 0);
    EXPECT_EQ(jar->getCookie(0)->maxAge, 0);
    EXPECT_FALSE(jar->getCookie(0)->discard);
}

TEST(CookieJar, TwoClientsShareADirectory)
{
    JarDir d;
    auto writer = [&](const char *prefix) {
        CookieMgr mgr;
        LogNull log;
        for (int i = 0; i < 40; ++i) {
            std::string n = std::string(prefix) + std::to_string(i);
            auto c = cookie(n.c_str(), "v");
            mgr.saveCookie(d.dir.c_str(), nullptr, StringBuffer("h.example"), *c, log, nullptr);
        }
    };
    std::thread one(writer, "a"), two(writer, "b");
    one.join();
    two.join();
    CookieMgr mgr;
    LogNull log;
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(d.dir.c_str(), nullptr, StringBuffer("h.example"), "/", log));
    ASSERT_TRUE(jar);
    EXPECT_EQ(jar->getNumCookies(), 80);
    if (authtest::haveProgram("xmllint"))
        expectWellFormed(d.dir + "/h_example.xml");
}

class CookieJarZones : public testing::TestWithParam<const char *> {};

TEST_P(CookieJarZones, ExpiryIsJudgedInUtc)
{
    setenv("TZ", GetParam(), 1);
    tzset();
    _zdHashMap store;
    CookieMgr mgr;
    LogNull log;
    auto soon = cookie("soon", "1");
    ZandrelSysTime t;
    t.setCurrentGmt();
    t.addSeconds(120);
    t.getRfc822Sb(soon->expire);
    auto past = cookie("past", "1");
    t.setCurrentGmt();
    t.addSeconds(-120);
    t.getRfc822Sb(past->expire);
    EXPECT_FALSE(soon->isExpired(log)) << soon->expire.getString();
    EXPECT_TRUE(past->isExpired(log)) << past->expire.getString();
    mgr.saveCookie("memory", &store, StringBuffer("h.example"), *soon, log, nullptr);
    EXPECT_EQ(header("memory", &store, "h.example", "/"), "soon=1");
    unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Zones, CookieJarZones, testing::Values("UTC", "Asia/Seoul"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param[0] == 'U' ? "Utc" : "Seoul");
                         });
