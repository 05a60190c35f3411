#include "http/mime/MimeField.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/mime/MimeControl.h"
#include "text/coding/ContentCoding.h"

namespace {

const char *const kAddressFields[] = {"to",          "from",      "cc",        "return-path",
                                      "sender",      "reply-to",  "resent-to", "resent-cc",
                                      "resent-bcc",  "resent-from", "ZDX-Bounce-Address", "bcc"};

bool isAddressFieldName(const StringBuffer &name)
{
    for (const char *n : kAddressFields) {
        if (name.equalsIgnoreCase(n))
            return true;
    }
    return false;
}

void trimEnds(StringBuffer &sb) { sb.trimWhitespace(); }

bool hasLineBreak(const StringBuffer &sb)
{
    return memchr(sb.getString(), '\r', sb.getSize()) || memchr(sb.getString(), '\n', sb.getSize());
}

// Blanks, angle brackets and quotes of a name become "-".
void dashNameSpecials(StringBuffer &name)
{
    char *p = const_cast<char *>(name.getString());
    for (uint32_t i = 0; i < name.getSize(); ++i) {
        char c = p[i];
        if (c == ' ' || c == '<' || c == '>' || c == '"' || c == '\'')
            p[i] = '-';
    }
}

} // namespace

MimeField::~MimeField() { m_tag = 0; }

MimeField *MimeField::createNew() { return new (std::nothrow) MimeField(); }

MimeField *MimeField::clone() const
{
    if (!isValid())
        return nullptr;
    MimeField *f = createNew();
    if (!f)
        return nullptr;
    f->m_allowFolding = m_allowFolding;
    f->m_allowEncoding = m_allowEncoding;
    f->m_fieldKind = m_fieldKind;
    f->m_mfName.setSb(m_mfName);
    f->m_value.setSb(m_value);
    return f;
}

bool MimeField::mfSetContentsSb(const StringBuffer &line, MimeControl &control, LogBase &log)
{
    if (!isValid())
        return false;
    LogContextExitor ctx(log, "mfSetContentsSb", log.m_verboseLogging);
    m_mfName.clear();
    m_value.clear();
    const char *s = line.getString();
    const char *colon = strchr(s, ':');
    if (!colon)
        return false;
    m_mfName.appendN(s, uint32_t(colon - s));
    trimEnds(m_mfName);
    const char *v = colon + 1;
    if (*v == ' ' || *v == '\t')
        ++v;
    m_value.appendN(v, uint32_t(line.getSize() - (v - s)));
    if (log.m_verboseLogging)
        log.logDataSb("mimeFieldValue", m_value);
    setMfPostProcess(control, log);
    if (log.m_verboseLogging)
        log.logDataSb("mimeFieldValue", m_value);
    m_mfName.minimizeMemoryUsage();
    m_value.minimizeMemoryUsage();
    return true;
}

void MimeField::mfSetContents(const char *name, const char *value, MimeControl &control, LogBase &log)
{
    if (!isValid())
        return;
    LogContextExitor ctx(log, "mfSetContents", log.m_verboseLogging);
    if (log.m_verboseLogging) {
        log.logData("mf_name", name ? name : "");
        log.logData("mf_value", value ? value : "");
    }
    m_mfName.setString(name);
    trimEnds(m_mfName);
    m_value.setString(value);
    setMfPostProcess(control, log);
    if (log.m_verboseLogging)
        log.logDataSb("mimeFieldValue", m_value);
    m_mfName.minimizeMemoryUsage();
    m_value.minimizeMemoryUsage();
}

void MimeField::setMfPostProcess(MimeControl &control, LogBase &log)
{
    if (!isValid())
        return;
    LogContextExitor ctx(log, "setMfPostProcess", log.m_verboseLogging);
    bool http = control.m_httpMode != 0;
    m_allowFolding = http ? 0 : 1;
    m_allowEncoding = http ? 0 : 1;
    m_fieldKind = kUnstructured;
    bool address = !http && isAddressFieldName(m_mfName);

    // Most values hold no "?" at all: one scan settles the encoded-word steps.
    if (m_value.containsChar('?')) {
        if (m_value.containsSubstring("name*0=") &&
            (m_value.containsSubstring("?B?") || m_value.containsSubstring("?Q?")))
            combineStarQB(m_value.containsSubstring("filename*0=") ? "filename" : "name", log);
        if (m_value.containsSubstring("?Q?") || m_value.containsSubstring("?B?") ||
            m_value.containsSubstring("?q?") || m_value.containsSubstring("?b?")) {
            m_allowEncoding = 1;
            if (!address)
                ContentCoding::QB_DecodeToUtf8(m_value, log);
        }
    }
    if (!address && hasLineBreak(m_value)) {
        m_value.removeChar('\r');
        m_value.removeChar('\n');
    }
    dashNameSpecials(m_mfName);
    if (control.m_emailMode &&
        (m_mfName.equalsIgnoreCase("received") || m_mfName.equalsIgnoreCase("dkim-signature") ||
         m_mfName.equalsIgnoreCase("domainkey-signature"))) {
        m_value.replaceChar('\r', ' ');
        m_value.replaceChar('\n', ' ');
        m_value.replaceChar('\t', ' ');
        while (m_value.replaceAll("  ", " ") > 0) {
        }
    }
    if (!http) {
        if (address) {
            m_fieldKind = kAddressList;
        } else if (m_mfName.equalsIgnoreCase("content-type") || m_mfName.equalsIgnoreCase("content-location") ||
                   m_mfName.equalsIgnoreCase("content-disposition")) {
            m_fieldKind = kAttributeList;
            m_value.replaceChar('\t', ' ');
        }
    }
    if (m_allowEncoding &&
        (m_mfName.equalsIgnoreCase("received") || m_mfName.equalsIgnoreCase("content-transfer-encoding"))) {
        m_allowEncoding = 0;
        m_allowFolding = 0;
        m_value.replaceChar('\t', ' ');
    }
    if (m_allowFolding && m_mfName.equalsIgnoreCase("user-agent"))
        m_allowFolding = 0;
    trimEnds(m_value);
}

void MimeField::combineStarQB(const char *attributeName, LogBase &log)
{
    if (!isValid() || !attributeName)
        return;
    LogContextExitor ctx(log, "combineStarQB");
    const char *semi = strchr(m_value.getString(), ';');
    if (!semi)
        return;
    StringBuffer pieces(semi + 1);
    const char *p = pieces.getString();
    StringBuffer work(m_value);
    StringBuffer joined(attributeName);
    joined.append("=\"");
    for (int32_t i = 0; i < 100; ++i) {
        StringBuffer marker(attributeName);
        marker.appendChar('*');
        marker.appendInt(i);
        marker.appendChar('=');
        const char *m = strstr(p, marker.getString());
        if (!m)
            break;
        const char *q1 = strchr(m, '"');
        const char *q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
        // A piece without its pair of quotes: the value stays as the caller gave it.
        if (!q2)
            return;
        StringBuffer piece;
        piece.appendN(m, uint32_t(q2 + 1 - m));
        work.replaceFirst(piece.getString(), i == 0 ? "NAME_RESULT" : "");
        work.replaceFirst("NAME_RESULT ;", "NAME_RESULT;");
        joined.appendN(q1 + 1, uint32_t(q2 - q1 - 1));
    }
    joined.appendChar('"');
    work.replaceFirst("NAME_RESULT", joined.getString());
    m_value.takeSb(work);
}

bool MimeField::nameEquals(const char *text) const
{
    return isValid() && text && m_mfName.equalsIgnoreCase(text);
}

void MimeField::logValue(LogBase &log) const
{
    if (isValid())
        log.logDataSb("mimeFieldValue", m_value);
}

void MimeField::logNameValue(LogBase &log) const
{
    if (!isValid())
        return;
    log.logDataSb("mimeFieldName", m_mfName);
    log.logDataSb("mimeFieldValue", m_value);
}
