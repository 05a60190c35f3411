// The HTTP disk cache: one file per key under one of several roots, each file
// a small header (expiry as a local OLE date, ETag) and the stored bytes.
// Files are replaced through a temporary file and a rename, so readers never
// see a half-written entry; a process-wide set of locked paths keeps two
// threads off one file. Roots stay in the library's Windows form.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class ClsDateTime;
class ZandrelSysTime;

class ClsCache : public ClsBase {
public:
    static constexpr uint32_t kMaxHeader = 8000;

    ClsCache();
    ~ClsCache() override;
    static ClsCache *createNew();

    // --- Roots and level ---
    void AddRoot(XString &dir);
    void ClearRoots();
    bool GetRoot(int32_t index, XString &out);
    int32_t get_NumRoots();
    void put_Level(int32_t level);
    int32_t get_Level();
    bool get_Flag1();
    void put_Flag1(bool on);
    bool get_Flag2();
    void put_Flag2(bool on);
    void get_SecureText(XString &out);
    void put_SecureText(XString &text);
    bool copySettingsFrom(ClsCache &other);

    // --- Public entry methods ---
    bool GetFilename(XString &key, XString &out);
    bool SaveToCache(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data);
    bool SaveToCacheDt(XString &key, ClsDateTime &expiry, XString &etag, DataBuffer &data);
    bool SaveToCacheNoExpire(XString &key, XString &etag, DataBuffer &data);
    bool SaveToCacheStr(XString &key, XString &expiry, XString &etag, DataBuffer &data);
    bool SaveText(XString &key, ZandrelSysTime &expiry, XString &etag, XString &text);
    bool SaveTextDt(XString &key, ClsDateTime &expiry, XString &etag, XString &text);
    bool SaveTextNoExpire(XString &key, XString &etag, XString &text);
    bool SaveTextStr(XString &key, XString &expiry, XString &etag, XString &text);
    bool FetchFromCache(XString &key, DataBuffer &out);
    bool FetchText(XString &key, XString &out);
    bool fetchText(XString &key, XString &out, LogBase &log);
    bool GetEtag(XString &key, XString &out);
    bool GetExpiration(XString &key, ZandrelSysTime &out);
    bool GetExpirationStr(XString &key, XString &out);
    ClsDateTime *GetExpirationDt(XString &key);
    bool UpdateExpiration(XString &key, ZandrelSysTime &expiry);
    bool UpdateExpirationDt(XString &key, ClsDateTime &expiry);
    bool UpdateExpirationStr(XString &key, XString &expiry);
    bool DeleteFromCache(XString &key);
    int32_t DeleteAll();
    int32_t DeleteAllExpired();
    int32_t DeleteOlder(ZandrelSysTime &time);
    int32_t DeleteOlderDt(ClsDateTime &time);
    int32_t DeleteOlderStr(XString &date);
    bool get_LastKeyFetched(XString &out);
    bool get_LastEtagFetched(XString &out);
    void get_LastExpirationFetchedStr(XString &out);

    // --- Entry operations of the HTTP engine ---
    bool getCacheFilePath(const char *key, XString &out, LogBase &log);
    bool getCacheFilePath(const char *key, XString &out);
    bool writeCacheEntry(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data, LogBase &log);
    bool saveToCache(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data, LogBase &log);
    bool saveToCache(XString &key, DataBuffer &data, LogBase &log);
    bool saveToCache(XString &key, const StringBuffer &data, LogBase &log);
    bool fetchFromCache(const char *key, DataBuffer &out, LogBase &log);
    bool isCached(const char *key);
    bool getExpiration(XString &key, ZandrelSysTime &out, LogBase &log);
    bool getEtag(XString &key, XString &out, LogBase &log);
    bool updateExpiration(const char *key, ZandrelSysTime &expiry, LogBase &log);
    bool get_LastHitExpired();
    bool getLastEtagFetched(StringBuffer &out);
    bool getLastExpirationFetched(ZandrelSysTime &out);
    int32_t deleteOlder(ZandrelSysTime &time, LogBase &log);

    // --- The process-wide lock set of cache paths ---
    static bool lockCacheFile(const char *key, LogBase &log);
    static bool unlockCacheFile(const char *key, LogBase &log);
    static void initFileLocking();
    static void cleanupFileLocking();

private:
    enum class WalkMode { All, Older, Expired };
    bool checkRootsAndPath(const char *key, XString &path, LogBase &log);
    bool readHeaderChecked(XString &key, DataBuffer &header, const char *invalidText, LogBase &log);
    int32_t deletionWalk(WalkMode mode, double olderThanUnix, LogBase &log);
    int32_t walkDirectory(XString &dir, WalkMode mode, double olderThanUnix, LogBase &log);

    bool m_lockFiles = true;
    ExtPtrArraySb m_roots;
    int32_t m_level = 0;
    bool m_flag1 = false;
    bool m_flag2 = false;
    StringBuffer m_secureText;
    StringBuffer m_lastKey;
    double m_lastExpiration = 0;
    StringBuffer m_lastEtag;
};
