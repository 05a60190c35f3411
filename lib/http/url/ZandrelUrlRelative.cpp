// References resolved against a base URL and dot segments removed, as RFC 3986
// section 5.2 does it: a relative reference takes the base's query only when it
// has neither path nor query of its own, and "." and ".." steps never leave the
// root.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/url/ZandrelUrl.h"

namespace {

bool isSchemeChar(char c) { return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.'; }

// Length of "scheme:" at the start of text, or 0.
size_t schemeLength(const char *text)
{
    if (!isAsciiLetter(text[0]))
        return 0;
    size_t i = 1;
    while (isSchemeChar(text[i]))
        ++i;
    return text[i] == ':' ? i + 1 : 0;
}

// Where the path of a URL or reference starts: after "scheme:" and "//authority".
size_t pathStart(const char *text)
{
    size_t i = schemeLength(text);
    if (text[i] == '/' && text[i + 1] == '/')
        i += 2 + strcspn(text + i + 2, "/?#");
    return i;
}

// Drops the last segment of out and the "/" before it.
void dropLastSegment(StringBuffer &out)
{
    const char *slash = out.findLastChar('/');
    out.shortenTo(slash ? uint32_t(slash - out.getString()) : 0);
}

// The path without "." and ".." segments, appended to out (RFC 3986 5.2.4);
// the input is walked once.
void appendWithoutDotSegments(const char *in, size_t n, StringBuffer &out)
{
    StringBuffer path;
    size_t i = 0;
    auto rest = [&](const char *s) { return n - i == strlen(s) && strncmp(in + i, s, n - i) == 0; };
    auto starts = [&](const char *s) { return n - i >= strlen(s) && strncmp(in + i, s, strlen(s)) == 0; };
    while (i < n) {
        if (starts("../"))
            i += 3;
        else if (starts("./") || starts("/./"))
            i += 2;
        else if (rest("/.")) {
            path.appendChar('/');
            break;
        } else if (starts("/../")) {
            i += 3;
            dropLastSegment(path);
        } else if (rest("/..")) {
            dropLastSegment(path);
            path.appendChar('/');
            break;
        } else if (rest(".") || rest("..")) {
            break;
        } else {
            const size_t start = i;
            i += in[i] == '/' ? 1 : 0;
            while (i < n && in[i] != '/')
                ++i;
            path.appendN(in + start, uint32_t(i - start));
        }
    }
    out.appendSb(path);
}

// The parts of a reference: path, and query and fragment with whether each is there.
struct Reference {
    StringBuffer path, query, fragment;
    bool hasQuery = false, hasFragment = false;

    explicit Reference(const char *text)
    {
        const char *hash = strchr(text, '#');
        const size_t end = hash ? size_t(hash - text) : strlen(text);
        const char *q = static_cast<const char *>(memchr(text, '?', end));
        path.appendN(text, uint32_t(q ? size_t(q - text) : end));
        if (q) {
            hasQuery = true;
            query.appendN(q + 1, uint32_t(text + end - q - 1));
        }
        if (hash) {
            hasFragment = true;
            fragment.append(hash + 1);
        }
    }
};

void appendAuthority(const char *base, StringBuffer &out, LogBase &log, StringBuffer &basePath,
                     StringBuffer &baseQuery)
{
    StringBuffer host, user, pw, fragment;
    int32_t port;
    bool ipv6;
    ZandrelUrl::crackUrl(base, host, port, user, pw, basePath, baseQuery, fragment, ipv6, &log);
    ZandrelUrl::appendOrigin(equalsIgnoreCaseN(base, "https:", 6), host, ipv6, port, out);
}

} // namespace

void ZandrelUrl::resolveRelativeUrl(const char *base, const char *relative, StringBuffer &out, LogBase &log)
{
    StringBuffer rel(relative);
    rel.trimWhitespace();
    if (!base || !*base) {
        out.appendSb(rel);
        return;
    }
    if (rel.isEmpty()) {
        out.append(base);
        return;
    }
    StringBuffer result;
    if (schemeLength(rel.getString()) > 0) {
        result.setSb(rel);
    } else if (rel.beginsWith("//")) {
        result.append(equalsIgnoreCaseN(base, "https:", 6) ? "https:" : "http:");
        result.appendSb(rel);
    } else {
        StringBuffer basePath, baseQuery;
        appendAuthority(base, result, log, basePath, baseQuery);
        const Reference ref(rel.getString());
        if (ref.path.isEmpty()) {
            result.appendSb(basePath);
        } else if (ref.path.charAt(0) == '/') {
            result.appendSb(ref.path);
        } else {
            StringBuffer merged;
            mergePaths(basePath.getString(), ref.path.getString(), merged);
            result.appendSb(merged);
        }
        if (ref.hasQuery || (ref.path.isEmpty() && !baseQuery.isEmpty())) {
            result.appendChar('?');
            result.appendSb(ref.hasQuery ? ref.query : baseQuery);
        }
        if (ref.hasFragment) {
            result.appendChar('#');
            result.appendSb(ref.fragment);
        }
    }
    normalizePath(result);
    out.appendSb(result);
}

void ZandrelUrl::mergePaths(const char *basePath, const char *relative, StringBuffer &out)
{
    out.setString(basePath);
    if (const char *slash = strrchr(out.getString(), '/'))
        out.shortenTo(uint32_t(slash - out.getString()));
    if (out.lastChar() != '/')
        out.appendChar('/');
    const char *r = relative ? relative : "";
    while (*r == '/')
        ++r;
    out.append(r);
}

void ZandrelUrl::normalizePath(StringBuffer &text)
{
    const char *s = text.getString();
    const size_t start = pathStart(s);
    const size_t length = strcspn(s + start, "?#");
    StringBuffer rebuilt;
    rebuilt.appendN(s, uint32_t(start));
    appendWithoutDotSegments(s + start, length, rebuilt);
    rebuilt.append(s + start + length);
    text.takeSb(rebuilt);
}
