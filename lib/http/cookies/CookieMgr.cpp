#include "http/cookies/CookieMgr.h"

#include <cstring>
#include <memory>

#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/strings/CStrings.h"
#include "http/cookies/ZdCookie.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/url/ZandrelUrl.h"
#include "os/fs/FileReplace.h"
#include "os/fs/FileSys.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"

namespace {

// Releases a ClsXml handle at the end of the scope.
struct XmlRef {
    ClsXml *p;
    explicit XmlRef(ClsXml *x) : p(x) {}
    ~XmlRef() { ClsBase::releaseIfValid(p); }
    XmlRef(const XmlRef &) = delete;
    XmlRef &operator=(const XmlRef &) = delete;
    ClsXml *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

const char *const kEscapes[][2] = {{"*", "__ASTERISK__"}, {"|", "__VERTBAR__"}, {"%", "__PCT__"},
                                   {"[", "__LBRACK__"},   {"]", "__RBRACK__"}};

// An element name the jar can hold: a letter or "_", then letters, digits, "_", "-" and ".".
bool isStorableTag(const StringBuffer &tag)
{
    const char *s = tag.getString();
    if (!(isAsciiLetter(s[0]) || s[0] == '_'))
        return false;
    for (const char *p = s + 1; *p; ++p) {
        if (!(isAsciiAlnum(*p) || *p == '_' || *p == '-' || *p == '.'))
            return false;
    }
    return true;
}

void baseDomainOf(const StringBuffer &host, StringBuffer &out)
{
    StringBuffer h(host);
    _zdCookie::normalizeDomain(h);
    ZandrelUrl::getBaseDomain(h.getString(), out);
}

void cookieKey(const _zdCookie &c, StringBuffer &key)
{
    key.setSb(c.domain);
    key.appendChar(',');
    key.appendSb(c.path);
    key.appendChar(',');
    key.appendSb(c.name);
}

void setOrRemove(ClsXml &el, const char *attr, bool present, const char *value, LogBase &log)
{
    if (present)
        el.updateAttribute(attr, value, log);
    else
        el.removeAttribute(attr);
}

} // namespace

bool CookieMgr::isMemoryMode(const char *dir, const _zdHashMap *store)
{
    return store && (!dir || !*dir || equalsIgnoreCase(dir, "memory"));
}

void CookieMgr::escapeName(StringBuffer &name)
{
    for (const auto &e : kEscapes)
        name.replaceAll(e[0], e[1]);
}

void CookieMgr::unescapeName(StringBuffer &tag)
{
    for (const auto &e : kEscapes)
        tag.replaceAll(e[1], e[0]);
}

bool CookieMgr::getCookieFilename(const StringBuffer &domain, StringBuffer &out)
{
    StringBuffer d(domain);
    _zdCookie::normalizeDomain(d);
    if (d.charAt(0) == '.')
        d.removeRange(0, 1);
    if (d.isEmpty())
        return false;
    StringBuffer base;
    ZandrelUrl::getBaseDomain(d.getString(), base);
    if (base.isEmpty())
        return false;
    base.replaceChar('.', '_');
    out.setSb(base);
    out.append(".xml");
    return true;
}

bool CookieMgr::getCookieFilePath(const char *dir, const StringBuffer &domain, StringBuffer &out)
{
    StringBuffer name;
    if (!getCookieFilename(domain, name))
        return false;
    StringBuffer d(dir ? dir : "");
    out.appendSb(d);
    if (!d.endsWith("/") && !d.endsWith("\\"))
        out.appendChar('/');
    out.appendSb(name);
    return true;
}

bool CookieMgr::GetDomainCookiesXml(const char *dir, _zdHashMap *store, const StringBuffer &host, ClsXml &xml,
                                    LogBase &log)
{
    LogContextExitor ctx(log, "GetDomainCookiesXml");
    log.logData("CookieDir", dir ? dir : "");
    log.logDataSb("Domain", host);
    StringBuffer base;
    baseDomainOf(host, base);
    StringBuffer key;
    if (isMemoryMode(dir, store)) {
        if (!getCookieFilename(base, key)) {
            log.logError("Failed to get cookie filename.");
            log.logDataSb("BaseDomain", base);
            return false;
        }
        log.logDataSb("HashKey", key);
        StringBuffer text;
        if (!store->lookupStr(key.getString(), text)) {
            log.logError("No cookies exist yet.");
            return false;
        }
        return xml.loadXml(text, false, log);
    }
    if (!getCookieFilePath(dir, base, key)) {
        log.logError("Failed to get cookie filename.");
        log.logDataSb("BaseDomain", base);
        return false;
    }
    if (!FileSys::fileExistsUtf8(key.getString(), nullptr)) {
        log.logError("Cookie file does not yet exist. (this is not an error)");
        log.logDataSb("CookieFilename", key);
        return false;
    }
    XString path(key.getString());
    if (!xml.loadXmlFile(path, false, log)) {
        log.logError("Failed to load cookie jar XML.");
        log.logDataSb("CookieFilename", key);
        return false;
    }
    return true;
}

namespace {

// One "cookie" element as a cookie; null when it has no usable key or child.
int32_t intAttribute(const TreeNode &el, const char *name)
{
    StringBuffer value;
    return el.getAttributeValueByName(name, value) ? value.intValue() : 0;
}

// Read straight from the parsed tree: a jar holds thousands of elements and
// a handle per element would cost more than the cookie itself.
_zdCookie *cookieFromElement(const TreeNode &el, LogBase &log, bool &outOfMemory)
{
    StringBuffer key, expire, priority;
    el.getAttributeValueByName("key", key);
    el.getAttributeValueByName("expire", expire);
    el.getAttributeValueByName("priority", priority);
    int32_t v = intAttribute(el, "v");
    StringBuffer domainPart, rest, pathPart, namePart;
    if (!key.splitAtFirstChar(',', domainPart, rest) || domainPart.isEmpty() ||
        !rest.splitAtFirstChar(',', pathPart, namePart) || namePart.isEmpty())
        return nullptr;
    std::unique_ptr<_zdCookie> c(_zdCookie::createNew());
    if (!c) {
        outOfMemory = true;
        return nullptr;
    }
    c->setDomain(domainPart.getString());
    c->path.setSb(pathPart);
    c->priority.setSb(priority);
    if (!expire.isEmpty())
        c->expire.setSb(expire);
    if (v != 0)
        c->version = v;
    c->secure = el.hasAttrWithValue("secure", "yes");
    if (v == 1) {
        int32_t maxAge = intAttribute(el, "maxAge");
        if (maxAge != 0)
            c->maxAge = maxAge;
        c->discard = el.hasAttrWithValue("discard", "yes");
    }
    if (c->isExpired(log)) {
        LogContextExitor ctx(log, "expiredCookie");
        log.logDataSb("key", domainPart);
        log.logDataSb("path", pathPart);
        log.logDataSb("expiration", expire);
        return nullptr;
    }
    const TreeNode *child = el.getChild(0);
    if (!child || !child->isValid())
        return nullptr;
    StringBuffer name(child->getTag());
    CookieMgr::unescapeName(name);
    const char *content = child->getContent();
    c->setNameValue(name.getString(), content ? content : "");
    return c.release();
}

} // namespace

_zdCookieJar *CookieMgr::loadCookieJar(const char *dir, _zdHashMap *store, const StringBuffer &host, const char *path,
                                       LogBase &log)
{
    XmlRef doc(ClsXml::create());
    if (!doc)
        return nullptr;
    LogContextExitor ctx(log, "loadCookieJar");
    log.logData("Path", path ? path : "");
    if (!GetDomainCookiesXml(dir, store, host, *doc.p, log))
        return nullptr;
    int32_t n = doc->getNumChildren();
    if (n == 0) {
        log.logError("Cookie XML is empty");
        return nullptr;
    }
    std::unique_ptr<_zdCookieJar> jar(new (std::nothrow) _zdCookieJar());
    if (!jar)
        return nullptr;
    const TreeNode *root = doc->treeNode();
    for (int32_t i = 0; i < n; ++i) {
        const TreeNode *el = root->getChild(i);
        if (!el || !el->isValid())
            continue;
        bool outOfMemory = false;
        _zdCookie *c = cookieFromElement(*el, log, outOfMemory);
        if (outOfMemory)
            break;
        if (c)
            jar->appendCookie(c);
    }
    return jar->getNumCookies() ? jar.release() : nullptr;
}

bool CookieMgr::storeCookieInDocument(ClsXml &doc, const _zdCookie &cookie, bool remove, bool &changed, LogBase &log)
{
    changed = false;
    StringBuffer key;
    cookieKey(cookie, key);
    // The elements are compared in the tree; only the match gets a handle.
    ClsXml *found = nullptr;
    const TreeNode *root = doc.treeNode();
    for (int32_t i = 0, n = doc.getNumChildren(); i < n && !found; ++i) {
        TreeNode *node = root->getChild(i);
        const char *tag = node ? node->getTag() : nullptr;
        if (tag && strcmp(tag, "cookie") == 0 && node->hasAttrWithValue("key", key.getString()))
            found = doc.createHandleOn(node);
    }
    XmlRef el(found);
    if (remove) {
        if (el) {
            el->RemoveFromTree();
            changed = true;
        }
        return true;
    }
    StringBuffer tag(cookie.name);
    escapeName(tag);
    if (!isStorableTag(tag)) {
        // Such a name would make the whole jar unreadable.
        log.logError("Cookie name cannot be stored in the jar; the cookie is left out.");
        log.logDataSb("cookieName", cookie.name);
        return false;
    }
    if (!el) {
        el.p = doc.newChild("cookie", "", &log);
        if (!el)
            return false;
        el->updateAttribute("key", key.getString(), log);
    }
    StringBuffer num;
    num.appendInt(cookie.version);
    el->updateAttribute("v", num.getString(), log);
    setOrRemove(*el.p, "expire", !cookie.expire.isEmpty(), cookie.expire.getString(), log);
    setOrRemove(*el.p, "priority", !cookie.priority.isEmpty(), cookie.priority.getString(), log);
    num.clear();
    num.appendInt(cookie.maxAge);
    setOrRemove(*el.p, "maxAge", cookie.maxAge != 0, num.getString(), log);
    setOrRemove(*el.p, "secure", cookie.secure, "yes", log);
    setOrRemove(*el.p, "discard", cookie.discard, "yes", log);
    XmlRef child(el->getChildWithTag(tag.getString()));
    if (child) {
        child->setContent(cookie.value.getString());
    } else {
        XmlRef added(el->newChild(tag.getString(), cookie.value.getString(), &log));
        if (!added)
            return false;
    }
    changed = true;
    return true;
}

namespace {

// Whether the cookie is to be deleted rather than stored: it came expired.
bool arrivesExpired(const _zdCookie &cookie, LogBase &log)
{
    if (!cookie.isExpired(log))
        return false;
    log.logInfo("Cookie is expired.  Not saving and will delete if already exists.");
    log.logDataSb("expiration", cookie.expire);
    ZandrelSysTime t;
    bool parsed = DateParser::parseRfc822Date(cookie.expire.getString(), t, log);
    log.logDataLong("bDateParsed", parsed ? 1 : 0);
    t.toGmtTime();
    StringBuffer text;
    t.getRfc822Sb(text);
    log.logDataSb("parsedExpDateTime", text);
    return true;
}

// Drops the oldest cookies (document order) beyond the jar's limit.
bool dropOldest(ClsXml &doc, int32_t limit, LogBase &log)
{
    const int32_t extra = doc.getNumChildren() - limit;
    if (extra <= 0)
        return false;
    log.logInfo("The cookie jar is full; its oldest cookies are dropped.");
    log.logDataLong("cookiesDropped", extra);
    for (int32_t i = 0; i < extra; ++i) {
        XmlRef oldest(doc.createHandleOn(doc.treeNode()->getChild(0)));
        if (!oldest)
            return true;
        oldest->RemoveFromTree();
    }
    return true;
}

} // namespace

bool CookieMgr::saveCookie(const char *dir, _zdHashMap *store, const StringBuffer &host, const _zdCookie &cookie,
                           LogBase &log, ProgressMonitor *monitor)
{
    ExtPtrArray one;
    one.setOwnsItems(false);
    return one.appendObject(const_cast<_zdCookie *>(&cookie)) && saveCookies(dir, store, host, one, log, monitor);
}

bool CookieMgr::saveCookies(const char *dir, _zdHashMap *store, const StringBuffer &host, const ExtPtrArray &cookies,
                            LogBase &log, ProgressMonitor *monitor)
{
    LogContextExitor ctx(log, "saveCookie");
    XmlRef doc(ClsXml::create());
    if (!doc)
        return false;
    doc->setTag("cookies");
    StringBuffer h(host);
    _zdCookie::normalizeDomain(h);
    log.logData("CookieDir", dir ? dir : "");
    log.logDataSb("Domain", h);
    StringBuffer base;
    baseDomainOf(h, base);
    StringBuffer key;
    bool memory = isMemoryMode(dir, store);
    AdvisoryFileLock jarLock;
    if (memory) {
        if (!getCookieFilename(base, key)) {
            log.logError("Failed to get cookie hashkey.");
            log.logDataSb("BaseDomain", base);
            return false;
        }
        log.logDataSb("HashKey", key);
        StringBuffer text;
        if (store->lookupStr(key.getString(), text))
            doc->loadXml(text, false, log);
    } else {
        if (!getCookieFilePath(dir, base, key)) {
            log.logError("Failed to get cookie filename.");
            log.logDataSb("CookieDomain", base);
            return false;
        }
        StringBuffer lockPath(key);
        lockPath.append(".lock");
        if (!jarLock.acquire(lockPath.getString(), log))
            return false;
        XString path(key.getString());
        LogNull quiet;
        if (FileSys::fileExistsUtf8(key.getString(), nullptr) && !doc->loadXmlFile(path, false, quiet)) {
            doc->setTag("cookies");
        }
    }
    bool changed = false, allStored = true;
    for (int32_t i = 0; i < cookies.getSize(); ++i) {
        const auto *cookie = static_cast<const _zdCookie *>(cookies.elementAt(i));
        if (!cookie)
            continue;
        if (monitor)
            cookie->reportSavingCookie(dir, monitor, log);
        bool one = false;
        allStored = storeCookieInDocument(*doc.p, *cookie, arrivesExpired(*cookie, log), one, log) && allStored;
        changed = changed || one;
    }
    changed = dropOldest(*doc.p, kMaxPerJar, log) || changed;
    if (changed && !writeJar(*doc.p, memory, store, key, log))
        return false;
    return allStored;
}

bool CookieMgr::writeJar(ClsXml &doc, bool memory, _zdHashMap *store, const StringBuffer &key, LogBase &log)
{
    StringBuffer xml;
    doc.getXml(false, xml, log);
    if (memory) {
        store->removeKey(key.getString());
        xml.minimizeMemoryUsage();
        return store->insertStr(key.getString(), xml.getString());
    }
    if (!replaceFileContents(key.getString(), xml.getString(), xml.getSize(), nullptr, 0, log)) {
        log.logError("Failed to save cookie jar XML");
        log.logDataSb("CookieFilename", key);
        return false;
    }
    return true;
}
