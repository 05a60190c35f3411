#include "http/auth/DigestChallenge.h"

#include <cstring>
#include <strings.h>

namespace {

bool isTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skipSpace(const char *&p)
{
    while (isSpace(*p))
        ++p;
}

void skipSpaceAndCommas(const char *&p)
{
    while (isSpace(*p) || *p == ',')
        ++p;
}

const char *readToken(const char *p)
{
    while (isTokenChar(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// A quoted string after its opening quote; false when it is not closed.
bool readQuoted(const char *&p, StringBuffer &out)
{
    for (; *p; ++p) {
        if (*p == '"') {
            ++p;
            return true;
        }
        if (*p == '\\' && p[1])
            ++p;
        out.appendChar(*p);
    }
    return false;
}

// Servers send unquoted nonces with base64 characters too, so an unquoted
// value runs up to the next separator rather than over token characters only.
void readBare(const char *&p, StringBuffer &out)
{
    const char *start = p;
    while (*p && *p != ',' && *p != '"' && !isSpace(*p))
        ++p;
    out.appendN(start, uint32_t(p - start));
}

bool skipFieldName(const char *&p, const char *name)
{
    const size_t n = std::strlen(name);
    if (strncasecmp(p, name, n) != 0)
        return false;
    p += n;
    return true;
}

} // namespace

bool DigestChallenge::parse(const char *value)
{
    m_count = 0;
    if (!value)
        return false;
    const char *p = value;
    skipSpace(p);
    if (!skipFieldName(p, "WWW-Authenticate:"))
        skipFieldName(p, "Proxy-Authenticate:");
    for (;;) {
        skipSpaceAndCommas(p);
        const char *end = readToken(p);
        if (end == p)
            return false;
        const bool digest = end - p == 6 && strncasecmp(p, "Digest", 6) == 0;
        p = end;
        m_count = 0;
        const bool ok = parseParams(p);
        if (digest || !ok)
            return digest && ok;
    }
}

// Reads auth-params up to the end or to the scheme of the next challenge.
bool DigestChallenge::parseParams(const char *&p)
{
    for (;;) {
        skipSpaceAndCommas(p);
        if (!*p)
            return true;
        const char *nameStart = p;
        const char *nameEnd = readToken(p);
        if (nameEnd == nameStart)
            return false;
        const char *q = nameEnd;
        skipSpace(q);
        if (*q != '=') {
            p = nameStart; // the next challenge's scheme
            return true;
        }
        p = q + 1;
        skipSpace(p);
        Param scratch;
        Param &param = m_count < kMaxParams ? m_params[m_count] : scratch;
        param.name.clear();
        param.value.clear();
        param.name.appendN(nameStart, uint32_t(nameEnd - nameStart));
        if (*p == '"') {
            ++p;
            if (!readQuoted(p, param.value))
                return false;
        } else {
            readBare(p, param.value);
        }
        if (m_count < kMaxParams)
            ++m_count;
        skipSpace(p);
        if (*p && *p != ',')
            return false;
    }
}

bool DigestChallenge::getParam(const char *name, StringBuffer &out) const
{
    out.clear();
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_params[i].name.equalsIgnoreCase(name))
            return out.setSb(m_params[i].value);
    }
    return false;
}
