#include "http/cookies/ZdCookie.h"

#include <cstring>
#include <new>
#include <string>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/CStrings.h"
#include "core/strings/CaseMapping.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"
#include "http/url/HostALabels.h"
#include "http/url/PublicSuffixList.h"
#include "http/url/ZandrelUrl.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "xml/ClsXml.h"

namespace {

// Well-formed UTF-8 is lowered as IDNA maps a U-label's case; other bytes
// (Latin-1) by the byte rule.
void lowerCaseDomain(StringBuffer &d)
{
    std::string text(d.getString(), d.getSize());
    if (CaseMapping::lowerUtf8(text))
        d.setString(text.c_str());
    else
        d.toLowerCase();
}

} // namespace

_zdCookie::~_zdCookie() { value.secureClear(); }

_zdCookie *_zdCookie::createNew() { return new (std::nothrow) _zdCookie(); }

void _zdCookie::normalizeDomain(StringBuffer &d)
{
    d.trimWhitespace();
    lowerCaseDomain(d);
    if (d.beginsWith("http://"))
        d.removeRange(0, 7);
    if (d.beginsWith("https://"))
        d.removeRange(0, 8);
    d.chopAtFirstChar(':');
    // ".www.x" stands for ".x", but not where x is a public suffix under
    // which www.x is registrable (the exception rule !www.ck).
    LogNull quiet;
    if (d.beginsWith(".www.") && !ZandrelUrl::isPublicSuffix(d.getString() + 5, quiet))
        d.removeRange(0, 4);
}

bool _zdCookie::domainMatches(const StringBuffer &host, const StringBuffer &cookieDomain)
{
    if (cookieDomain.charAt(0) != '.')
        return host.equalsIgnoreCase(cookieDomain.getString());
    const char *d = cookieDomain.getString() + 1;
    uint32_t dl = cookieDomain.getSize() - 1;
    if (dl == 0)
        return false;
    if (host.equalsIgnoreCase(d))
        return true;
    // A numeric address matches only itself.
    if (ZandrelUrl::hasNoLetters(host.getString()) || host.getSize() <= dl + 1)
        return false;
    const char *tail = host.getString() + host.getSize() - dl;
    return tail[-1] == '.' && equalsIgnoreCase(tail, d);
}

void _zdCookie::setDomain(const char *text)
{
    domain.setString(text);
    normalizeDomain(domain);
}

void _zdCookie::setNameValue(const char *n, const char *v)
{
    if (!n)
        return;
    name.setString(n);
    value.secureClear();
    value.setString(v);
}

void _zdCookie::clear()
{
    name.clear();
    value.secureClear();
    domain.clear();
    path.clear();
    expire.clear();
    priority.clear();
    version = 0;
    maxAge = 0;
    secure = false;
    discard = false;
    httpOnly = false;
}

void _zdCookie::expireFromMaxAge()
{
    ZandrelSysTime t;
    if (maxAge <= 0) {
        // Max-Age of zero or less deletes the cookie.
        expire.setString("Thu, 01 Jan 1970 00:00:00 GMT");
        return;
    }
    t.setCurrentGmt();
    t.addSeconds(maxAge);
    expire.clear();
    t.getRfc822Sb(expire);
}

void _zdCookie::applyAttribute(const StringBuffer &attrName, StringBuffer &attrValue, bool &sawMaxAge)
{
    attrValue.removeChar('"');
    if (attrName.equalsIgnoreCase("domain")) {
        // A Domain attribute widens the cookie to the domain's hosts.
        if (attrValue.charAt(0) != '.')
            attrValue.prepend(".");
        setDomain(attrValue.getString());
    } else if (attrName.equalsIgnoreCase("path")) {
        path.setSb(attrValue);
    } else if (attrName.equalsIgnoreCase("expires")) {
        if (!sawMaxAge)
            expire.setSb(attrValue);
    } else if (attrName.equalsIgnoreCase("version")) {
        if (attrValue.equals("0"))
            version = 0;
        else if (attrValue.equals("1"))
            version = 1;
    } else if (attrName.equalsIgnoreCase("max-age")) {
        maxAge = parseDecimal(attrValue.getString());
        sawMaxAge = true;
        expireFromMaxAge();
    } else if (attrName.equalsIgnoreCase("priority")) {
        priority.setSb(attrValue);
    }
}

bool _zdCookie::loadCookieFromMimeField(const MimeField &field, int32_t ver, LogBase &log)
{
    LogContextExitor ctx(log, "loadCookieFromMimeField");
    clear();
    version = ver;
    if (log.m_verboseLogging)
        log.logDataLong("mimeFieldValueLength", int32_t(field.m_value.getSize()));
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    field.m_value.split(parts, ';', true, true);
    bool first = true, sawMaxAge = false;
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        StringBuffer *part = parts.sbAt(i);
        if (!part)
            continue;
        part->trimWhitespace();
        if (part->isEmpty())
            continue;
        StringBuffer n, v;
        bool hasEq = part->splitAtFirstChar('=', n, v);
        if (!hasEq)
            n.setSb(*part);
        n.trimWhitespace();
        v.trimWhitespace();
        if (first) {
            // The first pair is the cookie itself, whatever its name.
            first = false;
            if (!n.isEmpty())
                setNameValue(n.getString(), v.getString());
            continue;
        }
        if (hasEq)
            applyAttribute(n, v, sawMaxAge);
        else if (n.equalsIgnoreCase("secure"))
            secure = true;
        else if (n.equalsIgnoreCase("discard"))
            discard = true;
        else if (n.equalsIgnoreCase("httponly"))
            httpOnly = true;
        v.secureClear();
    }
    return true;
}

bool _zdCookie::takeDomainAttribute(_zdCookie &c, const StringBuffer &host, LogBase &log)
{
    const char *named = c.domain.getString() + (c.domain.charAt(0) == '.' ? 1 : 0);
    std::string aLabels;
    size_t labels;
    const HostALabels::Outcome shape = HostALabels::convert(HostALabels::withoutRootDot(named), aLabels, labels);
    if (HostALabels::isTooLong(shape)) {
        // No host can have such a name; the attribute's length is logged, not its text.
        log.logInfo(shape == HostALabels::Outcome::LabelTooLong
                        ? "Cookie refused: a label of its Domain attribute is longer than 63 octets."
                        : "Cookie refused: its Domain attribute is longer than 253 octets.");
        log.logDataSb("cookieName", c.name);
        log.logDataUint32("cookieDomainOctets", c.domain.getSize());
        return false;
    }
    auto refuse = [&](const char *reason) {
        log.logInfo(reason);
        log.logDataSb("cookieName", c.name);
        log.logDataSb("cookieDomain", c.domain);
        return false;
    };
    // A Domain attribute of a public suffix would reach every site under it
    // (RFC 6265 section 5.3 step 5); on the suffix itself it is host-only.
    if (ZandrelUrl::isPublicSuffix(named, log)) {
        if (!host.isEmpty() && host.equalsIgnoreCase(named)) {
            c.domain.setSb(host);
            return true;
        }
        refuse("Cookie refused: its Domain attribute is a public suffix.");
        const std::string &list = PublicSuffixList::shared(log).path();
        log.logData("publicSuffixList", list.empty() ? "built-in table" : list.c_str());
        return false;
    }
    if (!host.isEmpty() && !domainMatches(host, c.domain))
        return refuse("Cookie refused: its Domain attribute does not cover the host.");
    return true;
}

void _zdCookie::getCookies(const MimeHeader &header, const char *defaultDomain, ExtPtrArray &out, LogBase &log)
{
    LogContextExitor ctx(log, "getCookies");
    StringBuffer host(defaultDomain ? defaultDomain : "");
    normalizeDomain(host);
    int32_t taken = 0;
    for (int32_t i = 0; i < header.getNumFields(); ++i) {
        MimeField *f = header.getFieldAt(i);
        if (!f || !f->m_mfName.beginsWithIgnoreCase("Set-Cookie"))
            continue;
        int32_t ver;
        if (f->m_mfName.equalsIgnoreCase("Set-Cookie2"))
            ver = 1;
        else if (f->m_mfName.equalsIgnoreCase("Set-Cookie"))
            ver = 0;
        else
            continue;
        if (taken == kMaxPerAnswer) {
            log.logInfo("The answer sets more cookies than are taken from one answer; the rest are ignored.");
            log.logDataLong("cookiesTaken", taken);
            return;
        }
        _zdCookie *c = createNew();
        if (!c)
            return;
        c->loadCookieFromMimeField(*f, ver, log);
        StringBuffer d(c->domain);
        d.trimWhitespace();
        bool keep;
        if (!d.isEmpty()) {
            keep = takeDomainAttribute(*c, host, log);
        } else {
            keep = !host.isEmpty();
            if (keep)
                c->domain.setSb(host);
        }
        if (keep && c->name.isEmpty())
            keep = false;
        if (keep && out.appendObject(c))
            ++taken;
        else
            delete c;
    }
}

void _zdCookie::defaultPath(const char *requestPath, StringBuffer &out)
{
    const char *p = requestPath ? requestPath : "";
    const size_t n = strcspn(p, "?#");
    const char *last = nullptr;
    for (const char *q = p; q < p + n; ++q) {
        if (*q == '/')
            last = q;
    }
    if (n == 0 || *p != '/' || last == p)
        out.setString("/");
    else {
        out.clear();
        out.appendN(p, uint32_t(last - p));
    }
}

void _zdCookie::takeDefaultPath(const char *requestPath)
{
    if (path.charAt(0) != '/')
        defaultPath(requestPath, path);
}

bool _zdCookie::matches(const StringBuffer &host, const char *reqPath, LogBase &) const
{
    StringBuffer h(host);
    normalizeDomain(h);
    if (!domainMatches(h, domain))
        return false;
    if (!reqPath || path.isEmpty() || path.equals("/"))
        return true;
    const size_t n = strcspn(reqPath, "?#");
    const uint32_t k = path.getSize();
    if (n < k || strncmp(reqPath, path.getString(), k) != 0)
        return false;
    return n == k || path.lastChar() == '/' || reqPath[k] == '/';
}

bool _zdCookie::isExpired(LogBase &log) const
{
    if (expire.isEmpty())
        return false;
    ZandrelSysTime now;
    now.setCurrentGmt();
    ZandrelSysTime when;
    if (!DateParser::parseRfc822Date(expire.getString(), when, log))
        return false;
    when.toGmtTime();
    return when.toOleDate(false) < now.toOleDate(false);
}

void _zdCookie::logCookie(LogBase &log) const
{
    LogContextExitor ctx(log, "Cookie");
    log.logDataSb("Name", name);
    log.logDataLong("ValueLength", int32_t(value.getSize()));
    log.logDataSb("Domain", domain);
    log.logDataSb("Path", path);
    log.logDataSb("Expire", expire);
    log.logDataSb("Priority", priority);
}

bool _zdCookie::reportSavingCookie(const char *cookieDir, ProgressMonitor *monitor, LogBase &log) const
{
    if (!monitor)
        return true;
    ClsXml *xml = ClsXml::create();
    if (!xml)
        return false;
    xml->setTag("SavingCookie");
    xml->newChild2("CookieDir", cookieDir ? cookieDir : "");
    xml->newChild2("Name", name.getString());
    xml->newChild2("Value", value.getString());
    xml->newChild2("Domain", domain.getString());
    xml->newChild2("Path", path.getString());
    xml->newChild2("Expire", expire.getString());
    xml->newChild2("Priority", priority.getString());
    StringBuffer text;
    xml->getXml(false, text, log);
    monitor->progressInfo("SavingCookie", text.getString());
    ClsBase::releaseIfValid(xml);
    return true;
}
