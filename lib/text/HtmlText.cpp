// Titles, meta values, base and refresh URLs, markup removal, numeric
// character references and Latin-1 repair of HTML text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/EncodingConvert.h"
#include "text/HtmlHelp.h"
#include "text/HtmlScan.h"

using htmlscan::equalsNoCase;
using htmlscan::findNoCase;

namespace {

std::string attr(const std::string &tag, const char *name)
{
    StringBuffer v;
    _zdHtmlHelp::getAttrValue(tag.c_str(), name, v);
    return std::string(v.getString(), v.getSize());
}

void setOut(StringBuffer &out, const std::string &s)
{
    out.weakClear();
    out.appendN(s.data(), static_cast<uint32_t>(s.size()));
}

std::string titleOf(const std::string &t)
{
    size_t start;
    const size_t exact = findNoCase(t, "<title>");
    if (exact != std::string::npos) {
        start = exact + 7;
    } else {
        const size_t open = findNoCase(t, "<title");
        const size_t close = open == std::string::npos ? open : t.find('>', open);
        if (close == std::string::npos)
            return "";
        start = close + 1;
    }
    const size_t end = findNoCase(t, "</title>", start);
    return end == std::string::npos ? "" : t.substr(start, end - start);
}

// The bytes after "URL=" in a refresh content, up to a quote, ';' or a space.
bool urlOfRefresh(const std::string &content, std::string &url)
{
    const size_t at = findNoCase(content, "URL=");
    if (at == std::string::npos)
        return false;
    const std::string rest = content.substr(at + 4);
    size_t end = rest.find('"');
    if (end == std::string::npos)
        end = rest.find(';');
    if (end == std::string::npos)
        end = rest.find(' ');
    url = rest.substr(0, end);
    return true;
}

// Pending output of the reference decoder: plain UTF-8 bytes, then UTF-16 units.
class EntityOutput {
public:
    EntityOutput(DataBuffer &out, int32_t codePage, LogBase &log) : m_out(out), m_codePage(codePage), m_log(log) {}
    void plain(char c)
    {
        if (!m_units.isEmpty())
            flush();
        m_plain += c;
        if (m_plain.size() >= 40)
            flush();
    }
    void literal(const std::string &s)
    {
        flush();
        m_out.append(s.data(), static_cast<uint32_t>(s.size()));
    }
    void character(uint32_t cp)
    {
        // Surrogates and values past U+10FFFF name no character.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            m_units.appendUint16Le(static_cast<uint16_t>(0xD800 | ((cp - 0x10000) >> 10)));
            m_units.appendUint16Le(static_cast<uint16_t>(0xDC00 | ((cp - 0x10000) & 0x3FF)));
        } else {
            m_units.appendUint16Le(static_cast<uint16_t>(cp));
        }
    }
    void flush()
    {
        EncodingConvert conv;
        if (!m_plain.empty()) {
            if (m_codePage == 65001)
                m_out.append(m_plain.data(), static_cast<uint32_t>(m_plain.size()));
            else
                conv.EncConvert(65001, m_codePage, reinterpret_cast<const unsigned char *>(m_plain.data()),
                                static_cast<uint32_t>(m_plain.size()), m_out, m_log);
            m_plain.clear();
        }
        if (!m_units.isEmpty()) {
            conv.EncConvert(1200, m_codePage, m_units.getData(), m_units.getSize(), m_out, m_log);
            m_units.clearData();
        }
    }

private:
    DataBuffer &m_out;
    int32_t m_codePage;
    LogBase &m_log;
    std::string m_plain;
    DataBuffer m_units;
};

} // namespace

void _zdHtmlHelp::getTitle(XString &html, XString &out)
{
    out.clear();
    out.setFromUtf8(htmlscan::trimmed(titleOf(html.getUtf8())).c_str());
}

void _zdHtmlHelp::getTitleSb(const StringBuffer &html, StringBuffer &out)
{
    const std::string title = titleOf(html.getString());
    out.appendN(title.data(), static_cast<uint32_t>(title.size()));
}

void _zdHtmlHelp::getMetaContent(const char *text, const char *name, StringBuffer &out)
{
    out.weakClear();
    if (!text || !name)
        return;
    std::string result;
    htmlscan::forEachMeta(text, [&](const std::string &tag) {
        const std::string metaName = attr(tag, "NAME");
        const std::string equiv = attr(tag, "HTTP-EQUIV");
        const bool byName = !metaName.empty() && equalsNoCase(metaName, name);
        if (byName || (!equiv.empty() && equalsNoCase(equiv, name))) {
            result = attr(tag, "content");
            return !result.empty();
        }
        return false;
    });
    setOut(out, result);
}

void _zdHtmlHelp::getMetaContentSb(const StringBuffer &html, const char *name, StringBuffer &out)
{
    getMetaContent(html.getString(), name, out);
}

void _zdHtmlHelp::getDescription(XString &html, XString &out)
{
    StringBuffer value;
    getMetaContent(html.getUtf8(), "description", value);
    out.setFromUtf8(htmlscan::trimmed(value.getString()).c_str());
}

void _zdHtmlHelp::getKeywords(XString &html, XString &out)
{
    StringBuffer value;
    getMetaContent(html.getUtf8(), "keywords", value);
    out.setFromUtf8(htmlscan::trimmed(value.getString()).c_str());
}

void _zdHtmlHelp::getDescriptionSb(const StringBuffer &html, StringBuffer &out)
{
    getMetaContent(html.getString(), "description", out);
}

void _zdHtmlHelp::getKeywordsSb(const StringBuffer &html, StringBuffer &out)
{
    getMetaContent(html.getString(), "keywords", out);
}

bool _zdHtmlHelp::getBaseHref(const StringBuffer &html, StringBuffer &out)
{
    out.weakClear();
    const std::string t(html.getString());
    const size_t at = findNoCase(t, "<base ");
    const size_t close = at == std::string::npos ? at : t.find('>', at);
    if (close == std::string::npos)
        return false;
    getAttrValue(t.substr(at, close - at + 1).c_str(), "href", out);
    return out.getSize() != 0;
}

void _zdHtmlHelp::removeBaseTags(StringBuffer &html)
{
    const std::string t(html.getString());
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = findNoCase(t, "<base", pos)) != std::string::npos;) {
        out += t.substr(pos, at - pos);
        const size_t close = htmlscan::toUnquotedClose(t, at);
        pos = close < t.size() ? close + 1 : t.size();
    }
    out += t.substr(pos);
    setOut(html, out);
}

bool _zdHtmlHelp::getMetaRefreshUrlDb(const DataBuffer &html, StringBuffer &out)
{
    const std::string t(reinterpret_cast<const char *>(html.getData()), html.getSize());
    bool found = false;
    htmlscan::forEachMeta(t.c_str(), [&](const std::string &tag) {
        const std::string content = attr(tag, "content");
        if (!equalsNoCase(attr(tag, "HTTP-EQUIV"), "refresh") || content.empty())
            return false;
        std::string url;
        found = urlOfRefresh(content, url);
        setOut(out, found ? url : "");
        return true;
    });
    return found;
}

bool _zdHtmlHelp::getMetaRefreshUrl(XString &html, XString &out)
{
    out.clear();
    DataBuffer bytes;
    const StringBuffer &ansi = html.getAnsiSb();
    bytes.append(ansi.getString(), ansi.getSize());
    StringBuffer url;
    if (!getMetaRefreshUrlDb(bytes, url))
        return false;
    out.setFromAnsi(url.getString());
    return true;
}

void _zdHtmlHelp::removeTags(StringBuffer &html)
{
    const std::string t(html.getString(), html.getSize());
    std::string out;
    bool inTag = false, inDouble = false, inSingle = false, escaped = false;
    for (char c : t) {
        if (c == '<') {
            inTag = true;
            continue;
        }
        if (!inTag) {
            out += c;
            continue;
        }
        if (escaped) {
            escaped = false;
        } else if (c == '"' && inDouble) {
            inDouble = false;
        } else if (c == '\'' && inSingle) {
            inSingle = false;
        } else if (!inDouble && !inSingle && (c == '"' || c == '\'')) {
            (c == '"' ? inDouble : inSingle) = true;
        } else if (c == '\\') {
            escaped = true;
        } else if (!inDouble && !inSingle && c == '>') {
            inTag = false;
        }
    }
    setOut(html, out);
}

void _zdHtmlHelp::decodeNumericEntities(const StringBuffer &text, DataBuffer &out, int32_t codePage, LogBase &log)
{
    out.clearData();
    EntityOutput output(out, codePage, log);
    const char *s = text.getString();
    const uint32_t n = text.getSize();
    for (uint32_t i = 0; i < n;) {
        if (s[i] != '&') {
            output.plain(s[i++]);
            continue;
        }
        if (i + 1 >= n || s[i + 1] != '#') {
            output.literal("&");
            ++i;
            continue;
        }
        i += 2;
        const bool hex = i < n && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        std::string digits;
        for (;;) {
            if (i >= n)
                return output.flush(); // a reference cut off by the end is dropped
            const char c = s[i];
            const bool digit = hex ? std::strchr("0123456789abcdefABCDEF", c) && c : (c >= '0' && c <= '9');
            if (c == ';') {
                ++i;
                if (!digits.empty() || hex)
                    output.character(digits.empty() ? 0 : static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
                break;
            }
            if (!digit) {
                output.literal("&#" + digits);
                break;
            }
            digits += c;
            ++i;
            if (digits.size() == 6) {
                output.literal("&#" + digits);
                break;
            }
        }
    }
    output.flush();
}

void _zdHtmlHelp::ensureUtf8(StringBuffer &text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.getString());
    const uint32_t n = text.getSize();
    bool ascii = true, looksUtf8 = false;
    for (uint32_t i = 0; i < n; ++i) {
        ascii = ascii && p[i] < 0x80;
        looksUtf8 = looksUtf8 || ((p[i] == 0xC2 || p[i] == 0xC3) && i + 1 < n && p[i + 1] >= 0x80);
    }
    if (ascii || (n >= 2 && looksUtf8))
        return;
    EncodingConvert conv;
    LogNull log;
    DataBuffer utf8;
    conv.EncConvert(28591, 65001, p, n, utf8, log);
    if (utf8.getSize()) {
        text.weakClear();
        text.appendN(utf8.getData(), utf8.getSize());
    }
}
