#include "http/cache/ClsCache.h"

#include "http/cache/CacheFileFormat.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/fs/FileList2.h"
#include "os/fs/FileSys.h"
#include "os/time/ClsDateTime.h"
#include "os/time/DateParser.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"

namespace {

// A method frame: the lock, the context, and the result logged when asked.
struct Method {
    CritSecExitor lock;
    LogContextExitor ctx;
    Method(ClsCache &c, const char *name) : lock(&c), ctx(c, name) {}
};

bool parseRfc822(XString &text, ZandrelSysTime &out, LogBase &log) { return out.setFromRfc822(text.getUtf8(), log); }

void textToData(XString &text, DataBuffer &out)
{
    const StringBuffer &sb = text.getUtf8Sb();
    out.append(sb.getString(), sb.getSize());
}

// The files hold local times.
void localTimeOf(ClsDateTime &dt, ZandrelSysTime &out) { dt.getSysTimeCopy(true, out); }

} // namespace

ClsCache::ClsCache() { m_roots.setOwnsItems(true); }

ClsCache::~ClsCache()
{
    CritSecExitor lock(this);
    m_roots.removeAllObjects();
    m_secureText.secureClear();
}

ClsCache *ClsCache::createNew() { return new (std::nothrow) ClsCache(); }

void ClsCache::AddRoot(XString &dir)
{
    Method m(*this, "AddRoot");
    StringBuffer root(dir.getUtf8());
    root.replaceChar('/', '\\');
    if (root.lastChar() != '\\')
        root.appendChar('\\');
    dir.setFromSbUtf8(root);
    for (int32_t i = 0; i < m_roots.getSize(); ++i) {
        if (root.equalsIgnoreCase(m_roots.sbTextAt(i)))
            return;
    }
    m_roots.appendNewSb(root.getString());
}

void ClsCache::ClearRoots()
{
    Method m(*this, "ClearRoots");
    m_roots.removeAllObjects();
}

bool ClsCache::GetRoot(int32_t index, XString &out)
{
    Method m(*this, "GetRoot");
    out.clear();
    const char *root = index >= 0 && index < m_roots.getSize() ? m_roots.sbTextAt(index) : nullptr;
    if (!root) {
        log().logError("Failed to get root at index");
        log().logDataLong("index", index);
        return false;
    }
    return out.setFromUtf8(root);
}

int32_t ClsCache::get_NumRoots()
{
    CritSecExitor lock(this);
    return m_roots.getSize();
}

void ClsCache::put_Level(int32_t level)
{
    CritSecExitor lock(this);
    m_level = level < 0 ? 0 : (level > 2 ? 2 : level);
}

int32_t ClsCache::get_Level()
{
    CritSecExitor lock(this);
    return m_level;
}

bool ClsCache::get_Flag1()
{
    CritSecExitor lock(this);
    return m_flag1;
}

void ClsCache::put_Flag1(bool on)
{
    CritSecExitor lock(this);
    m_flag1 = on;
}

bool ClsCache::get_Flag2()
{
    CritSecExitor lock(this);
    return m_flag2;
}

void ClsCache::put_Flag2(bool on)
{
    CritSecExitor lock(this);
    m_flag2 = on;
}

void ClsCache::get_SecureText(XString &out)
{
    CritSecExitor lock(this);
    out.setSecure(true);
    out.setFromSbUtf8(m_secureText);
}

void ClsCache::put_SecureText(XString &text)
{
    CritSecExitor lock(this);
    text.setSecure(true);
    m_secureText.secureClear();
    m_secureText.setSecure(true);
    m_secureText.append(text.getUtf8());
}

bool ClsCache::copySettingsFrom(ClsCache &other)
{
    CritSecExitor lock(this);
    CritSecExitor otherLock(&other);
    m_roots.removeAllObjects();
    m_level = other.m_level;
    m_flag1 = other.m_flag1;
    m_flag2 = other.m_flag2;
    m_secureText.secureClear();
    m_secureText.setSecure(true);
    m_secureText.appendSb(other.m_secureText);
    for (int32_t i = 0; i < other.m_roots.getSize(); ++i) {
        if (!m_roots.appendNewSb(other.m_roots.sbTextAt(i)))
            return false;
    }
    return true;
}

bool ClsCache::GetFilename(XString &key, XString &out)
{
    Method m(*this, "GetFilename");
    return getCacheFilePath(key.getUtf8(), out, log());
}

bool ClsCache::SaveToCache(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data)
{
    Method m(*this, "SaveToCache");
    return writeCacheEntry(key, expiry, etag, data, log());
}

bool ClsCache::SaveToCacheDt(XString &key, ClsDateTime &expiry, XString &etag, DataBuffer &data)
{
    ZandrelSysTime t;
    localTimeOf(expiry, t);
    return SaveToCache(key, t, etag, data);
}

bool ClsCache::SaveToCacheNoExpire(XString &key, XString &etag, DataBuffer &data)
{
    Method m(*this, "SaveToCacheNoExpire");
    ZandrelSysTime none;
    return writeCacheEntry(key, none, etag, data, log());
}

bool ClsCache::SaveToCacheStr(XString &key, XString &expiry, XString &etag, DataBuffer &data)
{
    Method m(*this, "SaveToCacheStr");
    ZandrelSysTime t;
    bool ok = parseRfc822(expiry, t, log()) && writeCacheEntry(key, t, etag, data, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCache::SaveText(XString &key, ZandrelSysTime &expiry, XString &etag, XString &text)
{
    Method m(*this, "SaveText");
    DataBuffer data;
    textToData(text, data);
    return writeCacheEntry(key, expiry, etag, data, log());
}

bool ClsCache::SaveTextDt(XString &key, ClsDateTime &expiry, XString &etag, XString &text)
{
    ZandrelSysTime t;
    localTimeOf(expiry, t);
    return SaveText(key, t, etag, text);
}

bool ClsCache::SaveTextNoExpire(XString &key, XString &etag, XString &text)
{
    Method m(*this, "SaveTextNoExpire");
    DataBuffer data;
    textToData(text, data);
    ZandrelSysTime none;
    return writeCacheEntry(key, none, etag, data, log());
}

bool ClsCache::SaveTextStr(XString &key, XString &expiry, XString &etag, XString &text)
{
    Method m(*this, "SaveTextStr");
    ZandrelSysTime t;
    DataBuffer data;
    textToData(text, data);
    bool ok = parseRfc822(expiry, t, log()) && writeCacheEntry(key, t, etag, data, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCache::FetchFromCache(XString &key, DataBuffer &out)
{
    Method m(*this, "FetchFromCache");
    if (!lockCacheFile(key.getUtf8(), log()))
        return false;
    bool ok = fetchFromCache(key.getUtf8(), out, log());
    unlockCacheFile(key.getUtf8(), log());
    return ok;
}

bool ClsCache::fetchText(XString &key, XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "fetchText");
    out.clear();
    DataBuffer data;
    if (!fetchFromCache(key.getUtf8(), data, log))
        return false;
    // The text ends at the first 0 byte.
    const char *p = reinterpret_cast<const char *>(data.getData());
    uint32_t n = 0;
    while (n < data.getSize() && p[n] != 0)
        ++n;
    return out.setFromUtf8N(p ? p : "", n);
}

bool ClsCache::FetchText(XString &key, XString &out)
{
    Method m(*this, "FetchText");
    return fetchText(key, out, log());
}

bool ClsCache::GetEtag(XString &key, XString &out)
{
    Method m(*this, "GetEtag");
    return getEtag(key, out, log());
}

bool ClsCache::GetExpiration(XString &key, ZandrelSysTime &out)
{
    Method m(*this, "GetExpiration");
    bool ok = getExpiration(key, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCache::GetExpirationStr(XString &key, XString &out)
{
    Method m(*this, "GetExpirationStr");
    out.clear();
    ZandrelSysTime t;
    bool ok = getExpiration(key, t, log());
    if (ok)
        t.getRfc822(out);
    logSuccessFailure(ok);
    return ok;
}

ClsDateTime *ClsCache::GetExpirationDt(XString &key)
{
    ZandrelSysTime t;
    if (!GetExpiration(key, t))
        return nullptr;
    ClsDateTime *dt = ClsDateTime::createNewCls();
    if (dt)
        dt->getSysTime().copyFrom(t);
    return dt;
}

bool ClsCache::UpdateExpiration(XString &key, ZandrelSysTime &expiry)
{
    Method m(*this, "UpdateExpiration");
    return updateExpiration(key.getUtf8(), expiry, log());
}

bool ClsCache::UpdateExpirationDt(XString &key, ClsDateTime &expiry)
{
    ZandrelSysTime t;
    localTimeOf(expiry, t);
    return UpdateExpiration(key, t);
}

bool ClsCache::UpdateExpirationStr(XString &key, XString &expiry)
{
    Method m(*this, "UpdateExpirationStr");
    ZandrelSysTime t;
    bool ok = parseRfc822(expiry, t, log()) && updateExpiration(key.getUtf8(), t, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCache::DeleteFromCache(XString &key)
{
    Method m(*this, "DeleteFromCache");
    log().logData("key", key.getUtf8());
    XString path;
    if (!checkRootsAndPath(key.getUtf8(), path, log()))
        return false;
    if (FileSys::fileExistsUtf8(path.getUtf8(), nullptr) && !FileSys::deleteFileUtf8(path.getUtf8(), nullptr)) {
        log().logError("Failed to delete file");
        log().logData("filename", path.getUtf8());
        return false;
    }
    log().logData("filename", path.getUtf8());
    return true;
}

int32_t ClsCache::DeleteAll()
{
    Method m(*this, "DeleteAll");
    int32_t n = deletionWalk(WalkMode::All, 0, log());
    log().logDataLong("NumFilesDeleted", n);
    return n;
}

int32_t ClsCache::DeleteAllExpired()
{
    Method m(*this, "DeleteAllExpired");
    int32_t n = deletionWalk(WalkMode::Expired, 0, log());
    log().logDataLong("NumFilesDeleted", n);
    return n;
}

int32_t ClsCache::deleteOlder(ZandrelSysTime &time, LogBase &log)
{
    LogContextExitor ctx(log, "deleteOlder");
    int32_t n = deletionWalk(WalkMode::Older, double(time.getUnixTime64()), log);
    log.logDataLong("NumFilesDeleted", n);
    return n;
}

int32_t ClsCache::DeleteOlder(ZandrelSysTime &time)
{
    Method m(*this, "DeleteOlder");
    return deleteOlder(time, log());
}

int32_t ClsCache::DeleteOlderDt(ClsDateTime &time)
{
    ZandrelSysTime t;
    localTimeOf(time, t);
    return DeleteOlder(t);
}

int32_t ClsCache::DeleteOlderStr(XString &date)
{
    Method m(*this, "DeleteOlderStr");
    ZandrelSysTime t;
    if (!parseRfc822(date, t, log()))
        return -1;
    return deleteOlder(t, log());
}

bool ClsCache::get_LastKeyFetched(XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    return !m_lastKey.isEmpty() && out.setFromSbUtf8(m_lastKey);
}

bool ClsCache::get_LastEtagFetched(XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    return !m_lastKey.isEmpty() && out.setFromSbUtf8(m_lastEtag);
}

void ClsCache::get_LastExpirationFetchedStr(XString &out)
{
    Method m(*this, "get_LastExpirationFetchedStr");
    ZandrelSysTime t;
    if (!m_lastKey.isEmpty() && m_lastExpiration != 0)
        DateParser::oleDateToSysTime(m_lastExpiration, t);
    t.getRfc822(out);
}

// --- Deletion walks ---

int32_t ClsCache::deletionWalk(WalkMode mode, double olderThanUnix, LogBase &log)
{
    int32_t deleted = 0;
    XString star("*");
    for (int32_t r = 0; r < m_roots.getSize(); ++r) {
        ExtPtrArray dirs;
        dirs.setOwnsItems(true);
        dirs.appendNewSb(m_roots.sbTextAt(r));
        for (int32_t depth = 0; depth < m_level; ++depth) {
            ExtPtrArray next;
            next.setOwnsItems(true);
            for (int32_t i = 0; i < dirs.getSize(); ++i) {
                XString dir(dirs.sbTextAt(i));
                _zdFileList2::getDirsInDirectory(dir, star, next, log);
            }
            dirs.removeAllObjects();
            dirs.transferFrom(next);
        }
        for (int32_t i = 0; i < dirs.getSize(); ++i) {
            XString dir(dirs.sbTextAt(i));
            deleted += walkDirectory(dir, mode, olderThanUnix, log);
        }
    }
    return deleted;
}

int32_t ClsCache::walkDirectory(XString &dir, WalkMode mode, double olderThanUnix, LogBase &log)
{
    XString star("*");
    ExtPtrArray files;
    files.setOwnsItems(true);
    _zdFileList2::getFilesInDirectory(dir, star, nullptr, nullptr, files, log);
    ZandrelSysTime now;
    now.setCurrentLocal();
    double nowOle = DateParser::sysTimeToOleDate(now);
    int32_t deleted = 0;
    for (int32_t i = 0; i < files.getSize(); ++i) {
        const char *path = files.sbTextAt(i);
        bool remove = mode == WalkMode::All;
        if (mode == WalkMode::Older) {
            XString p(path);
            UnixTime64 mod;
            remove = FileSys::getLastModTime(p, mod, nullptr) && double(mod.seconds) < olderThanUnix;
        } else if (mode == WalkMode::Expired) {
            DataBuffer header;
            LogNull quiet;
            if (header.loadFileHeader(path, kMaxHeader, &quiet) && header.getSize() >= cachefile::kExpiryAt + 8) {
                double expiry = cachefile::leDouble(header.getData() + cachefile::kExpiryAt);
                remove = expiry != 0 && expiry <= nowOle;
            }
        }
        if (remove && FileSys::deleteFileUtf8(path, nullptr))
            ++deleted;
    }
    return deleted;
}
