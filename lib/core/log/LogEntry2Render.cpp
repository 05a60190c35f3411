// LogEntry2: the XML, HTML and text renderings of the log tree, the log
// formats of the whole library. Every line ends with CR LF.
#include "core/log/LogEntry2.h"

#include <cstring>

#include "core/strings/CStrings.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"

namespace {

constexpr const char *kCdataOpen = "<![CDATA[";
constexpr const char *kCdataClose = "]]>";

void appendIndent(StringBuffer &out, int level)
{
    // Two blanks per level, so level 3 starts at column 6.
    out.appendCharN(' ', static_cast<uint32_t>(2 * level));
}

void appendMs(StringBuffer &out, uint32_t ms)
{
    // The largest value, 4294967295, needs ten digits and a terminator.
    char digits[12];
    uintToDecimal(ms, digits);
    out.append(digits);
}

// Whether text written verbatim is well-formed element content: outside its
// own CDATA sections no markup character starts and no "]]>" appears.
bool isWellFormedCdataText(const char *text)
{
    const char *p = text;
    while (*p) {
        // A whole section is skipped without looking at its content; 9 and 3 are the lengths of
        // the opening and closing marks. Markup characters are therefore accepted inside a section
        // and rejected outside it.
        if (std::strncmp(p, kCdataOpen, 9) == 0) {
            const char *end = std::strstr(p + 9, kCdataClose);
            // A section that is opened but not closed would swallow the markup that follows it.
            if (!end)
                return false;
            p = end + 3;
            continue;
        }
        if (*p == '<' || *p == '&' || std::strncmp(p, kCdataClose, 3) == 0)
            return false;
        ++p;
    }
    return true;
}

// One CDATA section; a "]]>" inside the text is split across two sections
// so that it cannot end the section early.
void appendCdataSection(StringBuffer &out, const char *text)
{
    out.append(kCdataOpen);
    const char *p = text;
    while (const char *hit = std::strstr(p, kCdataClose)) {
        // The cut falls between the brackets and the ">". For "a]]>b" the first section holds
        // "a]]" and the second starts with ">b", so a reader that joins them gets the original
        // text back.
        out.appendN(p, static_cast<uint32_t>(hit - p) + 2);
        out.append("]]><![CDATA[");
        p = hit + 2;
    }
    out.append(p);
    out.append(kCdataClose);
}

// A context's name, with "(N" "ms)" when it has a duration, as HTML and text show it.
void appendNameAndMs(StringBuffer &out, const StringBuffer &name, uint32_t ms)
{
    out.appendSb(name);
    // Zero covers an untimed context, one still open and one that closed within the same tick. A
    // context "Connect" with 35 ms is shown as "Connect(35ms)".
    if (ms == 0)
        return;
    out.appendChar('(');
    appendMs(out, ms);
    out.append("ms)");
}

void appendXmlValue(StringBuffer &out, const StringBuffer &value)
{
    const char *text = value.getString();
    // Text without any of these characters needs no protection and is written as it is. A tab or
    // line feed alone is enough to have it wrapped.
    if (!std::strpbrk(text, "\n\t&<>")) {
        out.append(text);
        return;
    }
    // Text that already carries its own sections is not wrapped a second time. Containing both
    // marks is not enough, though: with a loose "&" beside them the text fails the full check and
    // is wrapped as a whole.
    const bool alreadyWrapped = std::strstr(text, kCdataOpen) && std::strstr(text, kCdataClose);
    if (alreadyWrapped && isWellFormedCdataText(text))
        out.append(text);
    else
        appendCdataSection(out, text);
}

void appendHtmlEscaped(StringBuffer &out, const StringBuffer &text)
{
    // The entities are encoded in place, so a copy is used and the entry's own text stays
    // unescaped for the other renderings.
    StringBuffer escaped(text);
    escaped.encodeXmlEntities();
    out.appendSb(escaped);
}

template <typename Visit>
void forEachChild(const ExtPtrArray *children, Visit visit)
{
    // An entry that was never given a child has no array, which the loop condition covers. Dead
    // children are passed over without a report.
    for (int32_t i = 0; children && i < children->getSize(); ++i) {
        auto *child = static_cast<const LogEntry2 *>(children->elementAt(i));
        if (child && child->isLive())
            visit(*child);
    }
}

} // namespace

void LogEntry2::appendDataTag(StringBuffer &out) const
{
    // The kind is tested first because error, information and raw entries have no name to read.
    // For data items the renderers have already checked through hasStrings that the name exists.
    if (m_kind != Data)
        return;
    out.appendSb(*m_name);
    out.append(": ");
}

void LogEntry2::renderXml(StringBuffer &out, int level) const
{
    if (!checkLive() || !hasStrings())
        return;
    appendIndent(out, level);
    switch (m_kind) {
    case Context:
        out.appendChar('<');
        out.appendSb(*m_name);
        // shownMs gives 0 while the context is still open, so a log rendered in the middle of a
        // call does not show the start tick as a duration.
        if (shownMs() != 0) {
            out.append(" ms=\"");
            appendMs(out, shownMs());
            out.appendChar('"');
        }
        out.append(">\r\n");
        // Children go one level deeper. A context without children still writes its opening and
        // closing lines.
        forEachChild(m_children, [&](const LogEntry2 &c) { c.renderXml(out, level + 1); });
        appendIndent(out, level);
        out.append("</");
        out.appendSb(*m_name);
        out.append(">\r\n");
        return;
    case Error:
    case Info: {
        const char *tag = m_kind == Error ? "error" : "info";
        out.append3("<", tag, ">");
        appendXmlValue(out, *m_text);
        out.append3("</", tag, ">\r\n");
        return;
    }
    case Data:
        out.appendChar('<');
        out.appendSb(*m_name);
        out.appendChar('>');
        appendXmlValue(out, *m_text);
        out.append("</");
        out.appendSb(*m_name);
        out.append(">\r\n");
        return;
    // Raw XML fragments get only the indent and the line end. They are not escaped or wrapped, so
    // the text must be well-formed for the whole rendering to be.
    default:
        out.appendSb(*m_text);
        out.append("\r\n");
        return;
    }
}

// No level is passed down because the nested blockquotes do the indenting. Raw XML fragments are
// escaped here like other text, so a browser shows their source.
void LogEntry2::renderHtml(StringBuffer &out) const
{
    if (!checkLive() || !hasStrings())
        return;
    if (m_kind == Context) {
        appendNameAndMs(out, *m_name, shownMs());
        out.append(":<blockquote>\r\n");
        forEachChild(m_children, [&](const LogEntry2 &c) { c.renderHtml(out); });
        out.append("</blockquote>\r\n");
        return;
    }
    appendDataTag(out);
    appendHtmlEscaped(out, *m_text);
    out.append("<br>\r\n");
}

void LogEntry2::renderText(StringBuffer &out, int level) const
{
    if (!checkLive() || !hasStrings())
        return;
    appendIndent(out, level);
    if (m_kind == Context) {
        appendNameAndMs(out, *m_name, shownMs());
        out.append(":\r\n");
        forEachChild(m_children, [&](const LogEntry2 &c) { c.renderText(out, level + 1); });
        // The closing line repeats the name at the indent of the opening line. At level 1
        // "Connect" opens with "  Connect:" and ends with "  --Connect", its children standing
        // between them at level 2.
        appendIndent(out, level);
        out.append("--");
        out.appendSb(*m_name);
        out.append("\r\n");
        return;
    }
    appendDataTag(out);
    // Plain text needs no escaping, so the value is written unchanged. Line breaks inside it are
    // kept, and the lines after them get no indent.
    out.appendSb(*m_text);
    out.append("\r\n");
}
