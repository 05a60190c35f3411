// The cookie jar of one base domain as XML: an entry of the in-memory jar,
// or a file in the cookie directory.
#include "http/client/ClsHttp.h"

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "http/cookies/CookieMgr.h"
#include "http/url/ZandrelUrl.h"
#include "os/fs/FilePath.h"

namespace {

bool inMemory(const StringBuffer &dir) { return dir.isEmpty() || dir.equals("memory"); }

} // namespace

bool ClsHttp::cookieFileName(XString &domain, StringBuffer &name)
{
    LogBase &lg = log();
    lg.logDataSb("cookieDir", settings().CookieDir);
    StringBuffer base;
    ZandrelUrl::getBaseDomain(domain.getUtf8(), base);
    if (!CookieMgr::getCookieFilename(base, name)) {
        lg.logError("Failed to get cookie filename.");
        lg.logDataSb("BaseDomain", base);
        return false;
    }
    lg.logDataSb("cookieFilename", name);
    return true;
}

bool ClsHttp::GetCookieXml(XString &domain, XString &out)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "GetCookieXml");
    log().logDataXString("domain", domain);
    out.clear();
    StringBuffer name;
    if (!cookieFileName(domain, name))
        return false;
    const StringBuffer &dir = settings().CookieDir;
    if (inMemory(dir)) {
        StringBuffer xml;
        return settings().MemoryCookieJars.lookupStr(name.getString(), xml) && out.setFromSbUtf8(xml);
    }
    XString base(dir.getString()), file(name.getString()), path;
    _zdFilePath::appendPathPart(base, file, path);
    return out.loadFile(path.getUtf8(), "utf-8", &log());
}

bool ClsHttp::SetCookieXml(XString &domain, XString &xml)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "SetCookieXml");
    log().logDataXString("domain", domain);
    log().logDataXString("cookieXml", xml);
    StringBuffer name;
    bool ok = cookieFileName(domain, name);
    const StringBuffer &dir = settings().CookieDir;
    if (ok && inMemory(dir)) {
        settings().MemoryCookieJars.removeKey(name.getString());
        ok = settings().MemoryCookieJars.insertStr(name.getString(), xml.getUtf8());
    } else if (ok) {
        XString base(dir.getString()), file(name.getString()), path;
        _zdFilePath::appendPathPart(base, file, path);
        ok = xml.saveToFileCharset(path.getUtf8(), "utf-8", false);
    }
    logSuccessFailure(ok);
    return ok;
}
