#include "text/ZdCharset.h"

#include <cstring>
#include <strings.h>

#include "core/platform/Psdk.h"
#include "text/CharsetNaming.h"

void _zdCharset::copyFrom(const _zdCharset &other)
{
    m_codePage = other.m_codePage;
    m_name.setString(other.m_name.getString());
    m_bomChoice = other.m_bomChoice;
}

void _zdCharset::clear()
{
    m_codePage = 0;
    m_name.weakClear();
}

void _zdCharset::setByCodePage(int32_t codePage)
{
    if (CharsetNaming::getCharsetName(codePage, m_name))
        m_codePage = codePage;
    else
        clear();
    m_name.minimizeMemoryUsage();
}

bool _zdCharset::setByName(const char *text)
{
    if (!text || !*text)
        text = "ansi";
    if (std::strncmp(text, "bom-", 4) == 0 || std::strncmp(text, "bom:", 4) == 0) {
        m_bomChoice = kBomWrite;
        text += 4;
    } else if (std::strncmp(text, "no-bom-", 7) == 0 || std::strncmp(text, "no-bom:", 7) == 0) {
        m_bomChoice = kBomNone;
        text += 7;
    }
    if (std::strcmp(text, "default") == 0 || std::strcmp(text, "x-user-defined") == 0) {
        clear();
        return true;
    }
    if (strcasecmp(text, "ansi") == 0) {
        setByCodePage(static_cast<int32_t>(PsdkWin32::ansiCodePage()));
        return true;
    }
    if (strcasecmp(text, "oem") == 0) {
        setByCodePage(static_cast<int32_t>(PsdkWin32::oemCodePage()));
        return true;
    }
    const int32_t codePage = CharsetNaming::codePageOfName(text);
    if (codePage == 0) {
        clear();
        return false;
    }
    m_codePage = codePage;
    CharsetNaming::getCharsetName(codePage, m_name);
    m_name.minimizeMemoryUsage();
    return true;
}

bool _zdCharset::nameEquals(const char *text) const
{
    return text && std::strcmp(m_name.getString(), text) == 0;
}
