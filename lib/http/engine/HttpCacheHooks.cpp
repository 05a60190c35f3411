#include "http/engine/HttpCacheHooks.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"

bool HttpCacheHooks::checkSaveCookies(HttpConnection &conn, HttpResult &result, HttpControl &control, LogBase &log,
                                      ProgressMonitor *pm)
{
    LogContextExitor ctx(log, "checkSaveCookies");
    if (control.CookieDir.isEmpty() || !control.SaveCookies || !result.response.hasField("Set-Cookie"))
        return false;
    log.logInfo("Saving cookies...");
    log.logDataSb("defaultCookieDomain", conn.getHost());
    ExtPtrArray cookies;
    cookies.setOwnsItems(true);
    result.response.getCookies(cookies, conn.getHost().getString(), log);
    CookieMgr mgr;
    for (int32_t i = 0; i < cookies.getSize(); ++i) {
        auto *cookie = static_cast<_zdCookie *>(cookies.elementAt(i));
        if (!cookie)
            continue;
        cookie->logCookie(log);
        mgr.saveCookie(control.CookieDir.getString(), &control.MemoryCookieJars, conn.getHost(), *cookie, log, pm);
    }
    return true;
}
