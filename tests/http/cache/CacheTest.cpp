// The disk cache: file names by Python's hashlib, the header bytes, expiry in
// two time zones, revalidation data, the path lock's wait, and the deletion
// walks at each level.
#include <gtest/gtest.h>

#include "tests/support/Command.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "core/log/ZdLogger.h"
#include "http/cache/ClsCache.h"
#include "os/time/ClsDateTime.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/http/auth/AuthTestSupport.h"


namespace {

// A file that cannot be opened gives an empty string, not an error. DeletionWalks uses this to
// tell a deleted file from one that is still there.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so a
// fetch made right after the return sees all the bytes.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The cache hands out paths with backslashes; turned into slashes they can be opened by the
// standard streams and compared with names built from the temporary folder.
std::string osPath(XString &windowsPath)
{
    std::string p = windowsPath.getUtf8();
    for (char &c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// A cache over a fresh folder (or several), released at the end.
struct CacheFixture {
    // The order of the members matters: dir is read from tempDir, so tempDir must be built first.
    // The destructor body releases the cache before tempDir itself is destroyed.
    zdtest::TempDir tempDir;
    std::string dir = tempDir.path().string();
    ClsCache *cache = ClsCache::createNew();
    explicit CacheFixture(int roots = 1, int level = 0)
    {
        // The roots are added as r0, r1 and so on, because the first digest byte picks a root by
        // its index and FileNamesFollowTheDigest expects that order.
        for (int i = 0; i < roots; ++i) {
            std::string root = dir + "/r" + std::to_string(i);
            XString x(root.c_str());
            cache->AddRoot(x);
        }
        cache->put_Level(level);
    }
    ~CacheFixture()
    {
        cache->release();
    }
    std::string path(const char *key)
    {
        XString out;
        cache->getCacheFilePath(key, out);
        return osPath(out);
    }
    // A default-constructed expiry stands for an entry without one. The data goes in with its
    // length, so zero bytes inside it are kept.
    bool save(const char *key, const std::string &data, ZandrelSysTime &expiry, const char *etag = "")
    {
        XString k(key), e(etag);
        DataBuffer db;
        db.append(data.data(), uint32_t(data.size()));
        return cache->SaveToCache(k, expiry, e, db);
    }
    std::string logText()
    {
        StringBuffer sb;
        cache->objectLog().getText(sb);
        return sb.getString();
    }
};

// Sets the time zone of the whole process, so it must be declared before the cache and the times
// that are to use it. The destructor leaves TZ unset, which brings back the system's default zone.
struct ZoneGuard {
    explicit ZoneGuard(const char *tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        unsetenv("TZ");
        tzset();
    }
};

} // namespace

TEST(Cache, FileNamesFollowTheDigest)
{
    // A missing Python is reported as a failure and not as a skip, so the digest check cannot drop
    // out unnoticed.
    if (!authtest::havePythonModule("hashlib")) {
        ADD_FAILURE() << "python3 is needed for the digest peer";
        return;
    }
    const char *keys[] = {"http://example.com/a", "https://h.example/p?q=1", "caf\xC3\xA9"};
    for (int level = 0; level <= 2; ++level) {
        CacheFixture f(3, level);
        for (const char *k : keys) {
            // Digest byte 0 modulo the number of roots picks the root, the next bytes name one
            // folder per level in plain decimal, and the whole digest in upper-case hex is the
            // file name. With three roots and level 2, a digest that begins 05 0A FF gives
            // r2/10/255/050AFF and so on, then .dat.
            std::string script = "import hashlib,sys; d=hashlib.md5(sys.argv[1].encode()).digest(); "
                                 "lv=" + std::to_string(level) + "; print('r%d/' % (d[0] % 3) + "
                                 "''.join('%d/' % d[i] for i in range(1, lv + 1)) + d.hex().upper() + '.dat')";
            std::string want = zdtest::runCommand("/usr/bin/python3 -c " + zdtest::shellQuote(script) + " " +
                                                    zdtest::shellQuote(k)).out;
            // Python's print ends the line with a newline, which is cut off here.
            EXPECT_EQ(f.path(k), f.dir + "/" + want.substr(0, want.size() - 1)) << k << " level " << level;
        }
    }
    XString out;
    ClsCache *c = ClsCache::createNew();
    XString root("C:/cache");
    c->AddRoot(root);
    // AddRoot rewrites the caller's string: slashes become backslashes and a closing backslash is
    // added.
    EXPECT_STREQ(root.getUtf8(), "C:\\cache\\");
    XString same("c:\\CACHE\\");
    // Roots are compared after that rewriting and without regard to case, so this one counts as a
    // duplicate and is not added.
    c->AddRoot(same);
    EXPECT_EQ(c->get_NumRoots(), 1);
    c->getCacheFilePath("k", out);
    EXPECT_EQ(std::string(out.getUtf8()).find('/'), std::string::npos);
    // Levels outside 0 to 2 are pulled to the nearest end, not refused.
    c->put_Level(7);
    EXPECT_EQ(c->get_Level(), 2);
    c->put_Level(-1);
    EXPECT_EQ(c->get_Level(), 0);
    // Root indexes start at zero, so with a single root index 1 is already out of range.
    EXPECT_FALSE(c->GetRoot(1, out));
    c->release();
}

TEST(Cache, HeaderBytesAndReadBack)
{
    CacheFixture f;
    ZandrelSysTime none;
    ASSERT_TRUE(f.save("k1", "abc", none, "\"v1\""));
    std::string bytes = readFile(f.path("k1"));
    // The length field 0x19 is 25 and counts itself: 20 fixed bytes, the 4 ETag bytes with their
    // quotes and a closing zero. The ten zero bytes after 9A FE belong to a save without expiry,
    // and 04 00 is the ETag's length. The explicit 28 is needed because the literal holds zero
    // bytes and would otherwise end after the second one or earlier.
    std::string want("\x19\0\0\0\x01\0\x9A\xFE\0\0\0\0\0\0\0\0\0\0\x04\0\"v1\"\0abc", 28);
    EXPECT_EQ(bytes, want);

    DataBuffer out;
    LogNull log;
    ASSERT_TRUE(f.cache->fetchFromCache("k1", out, log));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "abc");
    StringBuffer etag;
    EXPECT_TRUE(f.cache->getLastEtagFetched(etag));
    EXPECT_STREQ(etag.getString(), "\"v1\"");
    EXPECT_FALSE(f.cache->get_LastHitExpired());
    XString key("k1"), tag;
    EXPECT_TRUE(f.cache->GetEtag(key, tag));
    EXPECT_STREQ(tag.getUtf8(), "\"v1\"");

    // The same key is saved again each time, so an entry must take the new size exactly, from
    // nothing to three bytes that start with a zero.
    for (std::string data : {std::string(), std::string("x"), std::string("\0\1\2", 3)}) {
        ASSERT_TRUE(f.save("small", data, none));
        DataBuffer back;
        ASSERT_TRUE(f.cache->fetchFromCache("small", back, log));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.getData()), back.getSize()), data);
        XString k("small"), t;
        EXPECT_TRUE(f.cache->GetEtag(k, t));
        EXPECT_STREQ(t.getUtf8(), "");
    }
    // The longest ETag a reader accepts is written; one byte more is refused.
    std::string longest(7979, 'e');
    // An empty ETag makes a header of 21 bytes, so 7979 ETag bytes make 8000. The H8001 case in
    // RefusesBrokenFiles shows the reader turning down one more.
    ASSERT_TRUE(f.save("long", "d", none, longest.c_str()));
    DataBuffer longBack;
    EXPECT_TRUE(f.cache->fetchFromCache("long", longBack, log));
    EXPECT_FALSE(f.save("long", "d", none, (longest + "e").c_str()));
    XString text;
    XString k2("k2"), e;
    // The entry holds seven bytes, but the text form ends at the first zero byte.
    ASSERT_TRUE(f.save("k2", std::string("be\0fore", 7), none));
    EXPECT_TRUE(f.cache->FetchText(k2, text));
    EXPECT_STREQ(text.getUtf8(), "be");
}

TEST(Cache, RefusesBrokenFiles)
{
    CacheFixture f;
    ZandrelSysTime none;
    ASSERT_TRUE(f.save("k", "data", none));
    std::string p = f.path("k");
    std::string good = readFile(p);
    LogNull log;
    DataBuffer out;

    std::string swapped = good;
    // Saves write the marker as 9A FE, yet a reader must also take it in the opposite byte order.
    swapped[6] = char(0xFE), swapped[7] = char(0x9A);
    writeFile(p, swapped);
    EXPECT_TRUE(f.cache->fetchFromCache("k", out, log));

    // H4 declares a header too short for the fixed fields. H8001 declares 0x1F41, one byte over
    // the limit, with enough bytes behind it that a short file is not the reason. EtagPastHeader
    // has a good marker and length 21, but its ETag length 0x50 reaches 80 bytes on.
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"H4", std::string("\x04\0\0\0\x01\0\x9A\xFE", 8), "Invalid header size"},
        {"H8001", std::string("\x41\x1F\0\0", 4) + std::string(8100, 'x'), "Invalid header size"},
        {"BadMagic", std::string("\x15\0\0\0\x01\0\x00\x00", 8) + std::string(13, '\0'), "Not a valid cache file. (1)"},
        {"EtagPastHeader", std::string("\x15\0\0\0\x01\0\x9A\xFE\0\0", 10) + std::string(8, '\0') + std::string("\x50\0\0", 3),
         "Not a valid cache file. (1)"},
        {"Tiny", "ab", "File is empty or too small"},
    };
    for (const auto &c : cases) {
        writeFile(p, c.bytes);
        // A new logger for each case keeps a message of an earlier case from satisfying this one.
        _zdLogger l;
        EXPECT_FALSE(f.cache->fetchFromCache("k", out, l)) << c.name;
        StringBuffer t;
        l.getText(t);
        EXPECT_TRUE(t.containsSubstring(c.message)) << c.name << ": " << t.getString();
    }
}

class CacheExpiry : public testing::TestWithParam<const char *> {};

TEST_P(CacheExpiry, LocalOleDatesAndUpdates)
{
    ZoneGuard zone(GetParam());
    CacheFixture f;
    ZandrelSysTime past;
    past.setCurrentLocal();
    past.addSeconds(-60);
    ASSERT_TRUE(f.save("k", "d", past));
    LogNull log;
    DataBuffer out;
    ASSERT_TRUE(f.cache->fetchFromCache("k", out, log));
    EXPECT_TRUE(f.cache->get_LastHitExpired());

    ZandrelSysTime future;
    future.setCurrentLocal();
    future.addDays(2);
    ASSERT_TRUE(f.cache->updateExpiration("k", future, log));
    ASSERT_TRUE(f.cache->fetchFromCache("k", out, log));
    EXPECT_FALSE(f.cache->get_LastHitExpired());
    ZandrelSysTime back;
    XString key("k");
    ASSERT_TRUE(f.cache->GetExpiration(key, back));
    EXPECT_NEAR(double(back.getUnixTime64()), double(future.getUnixTime64()), 1.0);
    // The file keeps its size of 21 header bytes and one data byte: the new expiry replaces the
    // old one in place of being added.
    EXPECT_EQ(readFile(f.path("k")).size(), 22u);
    EXPECT_FALSE(f.cache->updateExpiration("missing", future, log));

    XString str;
    f.cache->get_LastExpirationFetchedStr(str);
    EXPECT_NE(std::string(str.getUtf8()).find(std::to_string(future.year)), std::string::npos);
    XString bad("not a date"), etag;
    DataBuffer d;
    EXPECT_FALSE(f.cache->SaveToCacheStr(key, bad, etag, d));
    EXPECT_NE(f.logText().find("Failed."), std::string::npos);
    // The result is a count of deleted files, so -1 is needed to set an unreadable date apart from
    // 0, nothing deleted.
    EXPECT_EQ(f.cache->DeleteOlderStr(bad), -1);
}

// The date-time forms take the object's instant, whatever zone it is held
// in: saved and read back through the local dates of the file, it is the same.
TEST_P(CacheExpiry, DateTimeForms)
{
    ZoneGuard zone(GetParam());
    CacheFixture f;
    struct Dt {
        ClsDateTime *p = ClsDateTime::createNewCls();
        explicit Dt(int64_t unixUtc) { p->SetFromUnixTime64(false, unixUtc); }
        ~Dt() { ClsBase::releaseIfValid(p); }
    };
    ZandrelSysTime now;
    now.setCurrentGmt();
    const int64_t t = now.getUnixTime64();
    // Seoul is nine hours, or 32400 seconds, ahead of UTC. A conversion left out or done twice
    // would move the expiry by that much, far beyond the one second allowed below.
    Dt inAnHour(t + 3600), aMinuteAgo(t - 60), tomorrow(t + 86400), yesterday(t - 86400);
    XString bin("bin"), text("text"), etag("e1"), body("caf\xC3\xA9"), out;
    DataBuffer data;
    data.append("xyz", 3);
    ASSERT_TRUE(f.cache->SaveToCacheDt(bin, *inAnHour.p, etag, data));
    ASSERT_TRUE(f.cache->SaveTextDt(text, *inAnHour.p, etag, body));
    for (XString *key : {&bin, &text}) {
        ClsDateTime *back = f.cache->GetExpirationDt(*key);
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(double(back->GetAsUnixTime64(false)), double(t + 3600), 1.0) << key->getUtf8();
        ClsBase::releaseIfValid(back);
    }
    ASSERT_TRUE(f.cache->FetchText(text, out));
    EXPECT_STREQ(out.getUtf8(), "caf\xC3\xA9");

    ASSERT_TRUE(f.cache->UpdateExpirationDt(bin, *aMinuteAgo.p));
    LogNull log;
    DataBuffer fetched;
    ASSERT_TRUE(f.cache->fetchFromCache("bin", fetched, log));
    EXPECT_TRUE(f.cache->get_LastHitExpired());
    EXPECT_EQ(f.cache->DeleteOlderDt(*yesterday.p), 0);
    EXPECT_EQ(f.cache->DeleteOlderDt(*tomorrow.p), 2);
}

INSTANTIATE_TEST_SUITE_P(Zones, CacheExpiry, testing::Values("UTC", "Asia/Seoul"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param[0] == 'U' ? "Utc" : "Seoul");
                         });

TEST(Cache, PathLockWaitsThenGivesUp)
{
    CacheFixture f;
    ZandrelSysTime none;
    ASSERT_TRUE(f.save("k", "d", none));
    XString xp;
    f.cache->getCacheFilePath("k", xp);
    std::string held = xp.getUtf8();
    // The holds lie on both sides of the wait: after 2 seconds the fetch still gets the lock,
    // while at 6 seconds it has given up.
    for (int holdMs : {2000, 6000}) {
        LogNull log;
        // The lock goes by the path string, so it is taken with the cache's own backslash form and
        // not with the result of osPath. It is released from another thread than the one that took
        // it.
        ASSERT_TRUE(ClsCache::lockCacheFile(held.c_str(), log));
        std::thread holder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            ClsCache::unlockCacheFile(held.c_str(), log);
        });
        DataBuffer out;
        _zdLogger l;
        bool ok = f.cache->fetchFromCache("k", out, l);
        // The join comes before the checks, so the lock is free for the next round and the thread
        // is done with log before that goes out of scope.
        holder.join();
        EXPECT_EQ(ok, holdMs < 5000);
        if (!ok) {
            StringBuffer t;
            l.getText(t);
            EXPECT_TRUE(t.containsSubstring("Cache file locked."));
        }
    }
}

TEST(Cache, DeletionWalks)
{
    for (int level = 0; level <= 2; ++level) {
        CacheFixture f(1, level);
        ZandrelSysTime none, past, future;
        past.setCurrentLocal();
        past.addSeconds(-5);
        future.setCurrentLocal();
        future.addDays(1);
        ASSERT_TRUE(f.save("a", "1", none));
        ASSERT_TRUE(f.save("b", "2", past));
        ASSERT_TRUE(f.save("c", "3", future));
        writeFile(f.dir + "/r0/stray.txt", "x");
        EXPECT_EQ(f.cache->DeleteAllExpired(), 1) << level;
        EXPECT_TRUE(f.cache->isCached("a"));
        EXPECT_FALSE(f.cache->isCached("b"));
        ZandrelSysTime tomorrow;
        tomorrow.setCurrentLocal();
        tomorrow.addDays(1);
        // Level 0 sees the stray file too; deeper levels never touch it.
        EXPECT_EQ(f.cache->DeleteOlder(tomorrow), level == 0 ? 3 : 2) << level;
        EXPECT_EQ(readFile(f.dir + "/r0/stray.txt").empty(), level == 0);
        XString never("never");
        // Deleting a key that was never saved counts as success.
        EXPECT_TRUE(f.cache->DeleteFromCache(never));
    }
    ClsCache *empty = ClsCache::createNew();
    EXPECT_EQ(empty->DeleteAll(), 0);
    empty->release();
}
