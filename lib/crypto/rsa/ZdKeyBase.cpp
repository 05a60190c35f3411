#include "crypto/rsa/ZdKeyBase.h"

#include <cstring>
#include <strings.h>
#include <string>

#include "core/log/LogBase.h"

_zdKeyBase::_zdKeyBase() { m_attributes.setOwnsItems(true); }

_zdKeyBase::~_zdKeyBase() { m_attributes.removeAllObjects(); }

namespace {

std::string trimmed(const char *b, const char *e)
{
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r'))
        --e;
    return std::string(b, e);
}

} // namespace

bool _zdKeyBase::setKeyAttributes(const char *text, LogBase &log)
{
    if (!text)
        return false;
    const char *p = text;
    const char *eol = std::strchr(p, '\n');
    const char *end = eol ? eol : p + std::strlen(p);
    if (strcasecmp(trimmed(p, end).c_str(), "key attributes") != 0) {
        log.logError("Not a key attributes block.");
        return false;
    }
    m_attributes.removeAllObjects();
    while (eol) {
        p = eol + 1;
        eol = std::strchr(p, '\n');
        end = eol ? eol : p + std::strlen(p);
        const std::string line = trimmed(p, end);
        if (line.rfind("subject=/", 0) == 0 || line.rfind("issuer=/", 0) == 0 || line.rfind("---", 0) == 0)
            break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = trimmed(line.data(), line.data() + colon);
        const std::string value = trimmed(line.data() + colon + 1, line.data() + line.size());
        m_attributes.appendStringPair(name.c_str(), value.c_str());
    }
    return true;
}
