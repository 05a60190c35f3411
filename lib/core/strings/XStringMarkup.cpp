// XString: markup helpers and variable substitution.
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"

// --- Markup ---

void XString::entityEncodeAnsi()
{
    makeAnsiCurrent();
    m_ansi.encodeHtmlEntitiesAnsi();
    m_ansiValid = true;
    narrowEdited(m_ansi, true);
}

void XString::linkifyUrls()
{
    StringBuffer copy;
    copy.setSb(getUtf8Sb());
    copy.linkifyUrls();
    setFromUtf8(copy.getString());
}

// --- Variables ---

bool XString::substituteVars(const _zdHashMap &map, int32_t encodingId)
{
    if (m_tag != kTag) {
        Psdk::corruptObjectHook(0);
        return false;
    }
    makeUtf8Current(true);
    narrowEdited(m_utf8, true);
    m_utf8.substituteVars(map, encodingId);
    return true;
}
