// Reading and writing cookie jars: one XML document per base domain, kept as
// a file in the cookie directory or as text in the client's in-memory store.
// Jar files are rewritten through a temporary file and a rename, under an
// advisory lock, so two clients sharing a directory never lose each other's
// cookies and a reader never sees half a file.
#pragma once

#include "core/strings/StringBuffer.h"

class ClsXml;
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
    bool saveCookie(const char *dir, _zdHashMap *store, const StringBuffer &host, const _zdCookie &cookie,
                    LogBase &log, ProgressMonitor *monitor);

    // The element tag of a cookie name and back.
    static void escapeName(StringBuffer &name);
    static void unescapeName(StringBuffer &tag);
    static bool isMemoryMode(const char *dir, const _zdHashMap *store);

private:
    bool storeCookieInDocument(ClsXml &doc, const _zdCookie &cookie, bool remove, bool &changed, LogBase &log);
};
