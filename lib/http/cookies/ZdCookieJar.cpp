#include "http/cookies/ZdCookieJar.h"

#include <algorithm>
#include <vector>

#include "core/log/LogBase.h"
#include "http/cookies/ZdCookie.h"

_zdCookieJar::_zdCookieJar() { m_cookies.setOwnsItems(true); }

_zdCookieJar::~_zdCookieJar() { removeAllCookies(); }

void _zdCookieJar::appendCookie(_zdCookie *cookie)
{
    if (cookie && !m_cookies.appendObject(cookie))
        delete cookie;
}

_zdCookie *_zdCookieJar::getCookie(int32_t index) const
{
    return static_cast<_zdCookie *>(m_cookies.elementAt(index));
}

void _zdCookieJar::removeAllCookies() { m_cookies.removeAllObjects(); }

_zdCookie *_zdCookieJar::findCookie(const _zdCookie &c) const
{
    for (int32_t i = 0; i < m_cookies.getSize(); ++i) {
        _zdCookie *k = getCookie(i);
        if (k && k->domain.equalsIgnoreCaseSb(c.domain) && k->path.equalsIgnoreCaseSb(c.path) &&
            k->name.equalsIgnoreCaseSb(c.name))
            return k;
    }
    return nullptr;
}

void _zdCookieJar::addOrReplaceCookie(const _zdCookie &c)
{
    _zdCookie *target = findCookie(c);
    bool fresh = target == nullptr;
    if (fresh && !(target = _zdCookie::createNew()))
        return;
    target->setNameValue(c.name.getString(), c.value.getString());
    target->domain.setSb(c.domain);
    target->expire.setSb(c.expire);
    target->path.setSb(c.path);
    target->version = c.version;
    target->secure = c.secure;
    target->maxAge = c.maxAge;
    target->discard = c.discard;
    if (fresh)
        appendCookie(target);
}

void _zdCookieJar::mergeCookies(const ExtPtrArray &cookies)
{
    for (int32_t i = 0; i < cookies.getSize(); ++i) {
        if (auto *c = static_cast<_zdCookie *>(cookies.elementAt(i)))
            addOrReplaceCookie(*c);
    }
}

void _zdCookieJar::logCookieJar(LogBase &log) const
{
    LogContextExitor ctx(log, "_zdCookieJar");
    for (int32_t i = 0; i < m_cookies.getSize(); ++i) {
        if (_zdCookie *c = getCookie(i))
            c->logCookie(log);
    }
}

void _zdCookieJar::getCookieHeaderValue(const StringBuffer &host, bool secureConnection, const char *path,
                                        StringBuffer &out, LogBase &log) const
{
    out.clear();
    std::vector<const _zdCookie *> sent;
    for (int32_t i = 0; i < m_cookies.getSize(); ++i) {
        const _zdCookie *c = getCookie(i);
        if (c && c->matches(host, path, log) && (!c->secure || secureConnection))
            sent.push_back(c);
    }
    // Longer paths first; within one length, jar order (RFC 6265 section 5.4).
    std::stable_sort(sent.begin(), sent.end(),
                     [](const _zdCookie *a, const _zdCookie *b) { return a->path.getSize() > b->path.getSize(); });
    for (const _zdCookie *c : sent) {
        if (!out.isEmpty())
            out.append("; ");
        out.appendSb(c->name);
        out.appendChar('=');
        out.appendSb(c->value);
    }
}
