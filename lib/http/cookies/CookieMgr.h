// Reading and writing cookie jars: one XML document per base domain, kept as
// a file in the cookie directory or as text in the client's in-memory store.
// Jar files are rewritten through a temporary file and a rename, under an
// advisory lock, so two clients sharing a directory never lose each other's
// cookies and a reader never sees half a file.
#pragma once

#include "core/strings/StringBuffer.h"

class ClsXml;
class ExtPtrArray;
class LogBase;
class ProgressMonitor;
class _zdCookie;
class _zdCookieJar;
class _zdHashMap;

class CookieMgr {
public:
    virtual ~CookieMgr() = default;

    static bool getCookieFilename(const StringBuffer &domain, StringBuffer &out);
    bool getCookieFilePath(const char *dir, const StringBuffer &domain, StringBuffer &out);
    bool GetDomainCookiesXml(const char *dir, _zdHashMap *store, const StringBuffer &host, ClsXml &xml,
                             LogBase &log);
    // The host's unexpired cookies, or null when there are none; the caller deletes the jar.
    _zdCookieJar *loadCookieJar(const char *dir, _zdHashMap *store, const StringBuffer &host, const char *path,
                                LogBase &log);
    // The most cookies a jar keeps; beyond it the oldest go.
    static constexpr int32_t kMaxPerJar = 150;
    bool saveCookie(const char *dir, _zdHashMap *store, const StringBuffer &host, const _zdCookie &cookie,
                    LogBase &log, ProgressMonitor *monitor);
    // Stores, replaces or deletes each of the cookies (an ExtPtrArray of
    // _zdCookie) in the host's jar, read and written once; false when one of
    // them could not be stored (the others are).
    bool saveCookies(const char *dir, _zdHashMap *store, const StringBuffer &host, const ExtPtrArray &cookies,
                     LogBase &log, ProgressMonitor *monitor);

    // The element tag of a cookie name and back.
    static void escapeName(StringBuffer &name);
    static void unescapeName(StringBuffer &tag);
    static bool isMemoryMode(const char *dir, const _zdHashMap *store);

private:
    bool storeCookieInDocument(ClsXml &doc, const _zdCookie &cookie, bool remove, bool &changed, LogBase &log);
    bool writeJar(ClsXml &doc, bool memory, _zdHashMap *store, const StringBuffer &key, LogBase &log);
};
