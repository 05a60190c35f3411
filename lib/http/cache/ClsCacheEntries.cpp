// Cache entries: the file of a key, its header format and the operations the
// HTTP engine uses to write, read and update one entry.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/hash/Md5.h"
#include "http/cache/CacheFileFormat.h"
#include "http/cache/ClsCache.h"
#include "os/fs/DirCreate.h"
#include "os/fs/FileReplace.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"

namespace {

const char *kNoRoots = "No cache roots have been set.  Need to call AddRoot at least once.";
const char *kNoPath = "Failed to convert resource name to filename";

using namespace cachefile;

uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }

// The magic in either order and fixed fields and ETag inside the header.
bool headerIsValid(const DataBuffer &header)
{
    const unsigned char *h = header.getData();
    uint32_t n = header.getSize();
    if (!h || n + 4 < 21)
        return false;
    bool magic = (h[kMagicAt] == 0x9A && h[kMagicAt + 1] == 0xFE) || (h[kMagicAt] == 0xFE && h[kMagicAt + 1] == 0x9A);
    return magic && kEtagAt + uint32_t(le16(h + kEtagLenAt)) < n + 1;
}

void logInvalid(const char *path, const DataBuffer &header, const char *text, LogBase &log)
{
    log.logData("cacheFilePath", path);
    log.logDataHex("header", header);
    log.logError(text);
}

} // namespace

bool ClsCache::getCacheFilePath(const char *key, XString &out, LogBase &)
{
    out.clear();
    int32_t n = m_roots.getSize();
    if (!key || n == 0)
        return false;
    unsigned char d[16];
    _zdMd5 md5;
    md5.digestBytes(key, uint32_t(strlen(key)), d);
    StringBuffer path(m_roots.sbTextAt(d[0] % n));
    path.replaceChar('/', '\\');
    if (path.lastChar() != '\\')
        path.appendChar('\\');
    if (m_level >= 1) {
        path.appendUint32(d[1]);
        path.appendChar('\\');
    }
    if (m_level >= 2) {
        path.appendUint32(d[2]);
        path.appendChar('\\');
    }
    path.appendHexData(d, 16, false);
    path.append(".dat");
    return out.setFromSbUtf8(path);
}

bool ClsCache::getCacheFilePath(const char *key, XString &out)
{
    LogNull log;
    return getCacheFilePath(key, out, log);
}

bool ClsCache::checkRootsAndPath(const char *key, XString &path, LogBase &log)
{
    if (m_roots.getSize() == 0) {
        log.logError(kNoRoots);
        return false;
    }
    if (!getCacheFilePath(key, path, log)) {
        log.logError(kNoPath);
        return false;
    }
    return true;
}

bool ClsCache::writeCacheEntry(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data, LogBase &log)
{
    CritSecExitor lock(this);
    XString path;
    if (!checkRootsAndPath(key.getUtf8(), path, log))
        return false;
    StringBuffer dirPart;
    if (!ensureParentDirs(path.getUtf8(), dirPart, log))
        return false;
    const StringBuffer &tag = etag.getUtf8Sb();
    // Readers refuse a header above the bound, so such an entry could never be read.
    if (21 + uint64_t(tag.getSize()) > kMaxHeader) {
        log.logError("ETag too long for a cache file header.");
        return false;
    }
    uint32_t h = 21 + tag.getSize();
    DataBuffer header;
    unsigned char fixed[20] = {};
    fixed[0] = uint8_t(h), fixed[1] = uint8_t(h >> 8), fixed[2] = uint8_t(h >> 16), fixed[3] = uint8_t(h >> 24);
    fixed[4] = 1;
    fixed[6] = 0x9A;
    fixed[7] = 0xFE;
    putLeDouble(expiry.year == 0 ? 0.0 : DateParser::sysTimeToOleDate(expiry), fixed + 10);
    fixed[18] = uint8_t(tag.getSize()), fixed[19] = uint8_t(tag.getSize() >> 8);
    header.append(fixed, 20);
    header.append(tag.getString(), tag.getSize());
    header.appendChar(0);
    if (!lockCacheFile(path.getUtf8(), log))
        return false;
    bool ok = replaceFileContents(path.getUtf8(), header.getData(), header.getSize(), data.getData(), data.getSize(),
                                  log);
    unlockCacheFile(path.getUtf8(), log);
    return ok;
}

bool ClsCache::saveToCache(XString &key, ZandrelSysTime &expiry, XString &etag, DataBuffer &data, LogBase &log)
{
    LogContextExitor ctx(log, "saveToCache");
    return writeCacheEntry(key, expiry, etag, data, log);
}

bool ClsCache::saveToCache(XString &key, DataBuffer &data, LogBase &log)
{
    ZandrelSysTime none;
    XString etag;
    return saveToCache(key, none, etag, data, log);
}

bool ClsCache::saveToCache(XString &key, const StringBuffer &data, LogBase &log)
{
    DataBuffer db;
    db.append(data.getString(), data.getSize());
    return saveToCache(key, db, log);
}

bool ClsCache::fetchFromCache(const char *key, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    if (m_roots.getSize() == 0) {
        log.logError(kNoRoots);
        return false;
    }
    m_lastEtag.clear();
    m_lastKey.clear();
    m_lastExpiration = 0;
    XString path;
    if (!getCacheFilePath(key, path, log)) {
        log.logError(kNoPath);
        return false;
    }
    if (!FileSys::fileExistsUtf8(path.getUtf8(), nullptr))
        return false;
    out.clearData();
    if (!lockCacheFile(path.getUtf8(), log))
        return false;
    DataBuffer header;
    bool read = out.loadFileWithHeader(path.getUtf8(), header, kMaxHeader, &log);
    unlockCacheFile(path.getUtf8(), log);
    if (!read) {
        log.logError("Failed to load cache file");
        return false;
    }
    if (!headerIsValid(header)) {
        logInvalid(path.getUtf8(), header, "Not a valid cache file. (1)", log);
        out.clearData();
        return false;
    }
    const unsigned char *h = header.getData();
    m_lastExpiration = leDouble(h + kExpiryAt);
    m_lastEtag.appendN(h + kEtagAt, le16(h + kEtagLenAt));
    m_lastKey.setString(key);
    return true;
}

bool ClsCache::isCached(const char *key)
{
    CritSecExitor lock(this);
    XString path;
    return m_roots.getSize() > 0 && getCacheFilePath(key, path) && FileSys::fileExistsUtf8(path.getUtf8(), nullptr);
}

bool ClsCache::readHeaderChecked(XString &key, DataBuffer &header, const char *invalidText, LogBase &log)
{
    XString path;
    if (!checkRootsAndPath(key.getUtf8(), path, log))
        return false;
    if (!header.loadFileHeader(path.getUtf8(), kMaxHeader, &log)) {
        log.logError("Failed to load cache file header");
        log.logData("filename", path.getUtf8());
        return false;
    }
    if (!headerIsValid(header)) {
        logInvalid(path.getUtf8(), header, invalidText, log);
        return false;
    }
    return true;
}

bool ClsCache::getExpiration(XString &key, ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer header;
    if (!readHeaderChecked(key, header, "Not a valid cache file. (3)", log))
        return false;
    DateParser::oleDateToSysTime(leDouble(header.getData() + kExpiryAt), out);
    return true;
}

bool ClsCache::getEtag(XString &key, XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer header;
    if (!readHeaderChecked(key, header, "Not a valid cache file. (2)", log))
        return false;
    const unsigned char *h = header.getData();
    // The text runs to the 0 byte that ends the header.
    uint32_t end = kEtagAt;
    while (end < header.getSize() && h[end] != 0)
        ++end;
    return out.setFromUtf8N(reinterpret_cast<const char *>(h + kEtagAt), end - kEtagAt);
}

bool ClsCache::updateExpiration(const char *key, ZandrelSysTime &expiry, LogBase &log)
{
    CritSecExitor lock(this);
    XString path;
    if (!checkRootsAndPath(key, path, log))
        return false;
    if (!lockCacheFile(path.getUtf8(), log))
        return false;
    bool ok = false;
    ZandrelHandle file;
    int32_t failKind = 0;
    if (!FileSys::fileExistsUtf8(path.getUtf8(), nullptr) ||
        !FileSys::openForReadWriteIntoHandle(file, path, false, failKind, nullptr)) {
        log.logError("Failed to open file");
        log.logData("filename", path.getUtf8());
    } else if (!file.seekAbsolute(10, nullptr)) {
        log.logError("Failed to seek to position in cache file.");
        log.logData("filename", path.getUtf8());
    } else {
        unsigned char bytes[8];
        putLeDouble(DateParser::sysTimeToOleDate(expiry), bytes);
        uint64_t written = 0;
        ok = file.writeBytes(bytes, 8, &written, nullptr) && written == 8;
        if (!ok) {
            log.logError("Failed to update cache file.");
            log.logData("filename", path.getUtf8());
        }
    }
    file.closeHandle();
    unlockCacheFile(path.getUtf8(), log);
    return ok;
}

bool ClsCache::get_LastHitExpired()
{
    CritSecExitor lock(this);
    if (m_lastKey.isEmpty() || m_lastExpiration == 0)
        return false;
    ZandrelSysTime now;
    now.setCurrentLocal();
    return m_lastExpiration <= DateParser::sysTimeToOleDate(now);
}

bool ClsCache::getLastEtagFetched(StringBuffer &out)
{
    CritSecExitor lock(this);
    out.clear();
    if (m_lastKey.isEmpty())
        return false;
    return out.setSb(m_lastEtag);
}

bool ClsCache::getLastExpirationFetched(ZandrelSysTime &out)
{
    CritSecExitor lock(this);
    if (m_lastKey.isEmpty())
        return false;
    if (m_lastExpiration == 0)
        out.clear();
    else
        DateParser::oleDateToSysTime(m_lastExpiration, out);
    return true;
}
