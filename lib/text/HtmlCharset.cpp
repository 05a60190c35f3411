// The tag normaliser, attribute lookup, declared charset and charset rewrite of HTML.
#include <cstring>
#include <string>

#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/HtmlHelp.h"
#include "text/HtmlScan.h"
#include "text/ZdCharset.h"

using htmlscan::equalsNoCase;
using htmlscan::findNoCase;

namespace {

bool isWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Removes every CR and turns every LF into a space.
void flattenLines(std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != '\r')
            out += c == '\n' ? ' ' : c;
    s.swap(out);
}

void replaceAll(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

void replaceFirst(std::string &s, const std::string &from, const std::string &to)
{
    const size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
}

void setOut(StringBuffer &out, const std::string &s)
{
    out.weakClear();
    out.appendN(s.data(), static_cast<uint32_t>(s.size()));
}

// The value after "CHARSET=" or "URL=" in a content value, up to a double
// quote, else ';', else a space, else the end; npos-found gives false.
bool valueAfter(const std::string &content, const char *key, std::string &value)
{
    const size_t at = findNoCase(content, key);
    if (at == std::string::npos)
        return false;
    const std::string rest = content.substr(at + std::strlen(key));
    size_t end = rest.find('"');
    if (end == std::string::npos)
        end = rest.find(';');
    if (end == std::string::npos)
        end = rest.find(' ');
    value = rest.substr(0, end);
    return true;
}

std::string attr(const std::string &tag, const char *name)
{
    StringBuffer v;
    _zdHtmlHelp::getAttrValue(tag.c_str(), name, v);
    return std::string(v.getString(), v.getSize());
}

bool isContentTypeMeta(const std::string &tag)
{
    return equalsNoCase(attr(tag, "HTTP-EQUIV"), "content-type") && !attr(tag, "content").empty();
}

std::string cleanTagText(const std::string &s, LogBase *log)
{
    const char *p = s.c_str();
    const size_t n = s.size();
    std::string r;
    auto done = [&](const char *step) {
        if (log)
            log->logData(step, r.c_str());
        return r;
    };
    size_t i = 0;
    while (i < n && p[i] != '<')
        ++i;
    if (i == n)
        return done("clean_tag_1");
    r += '<';
    ++i;
    auto skipWs = [&]() {
        while (i < n && isWs(p[i]))
            ++i;
    };
    skipWs();
    while (i < n && !isWs(p[i]))
        r += p[i++];
    skipWs();
    if (i < n && p[i] == '>') {
        r += '>';
        return done("clean_tag_2");
    }
    for (int counted = 0;;) {
        while (i < n && (p[i] == '"' || p[i] == '\''))
            ++i;
        std::string name;
        while (i < n && !std::strchr(" \t\n\r>=", p[i]))
            name += p[i++];
        skipWs();
        if (i < n && (isLetter(p[i]) || p[i] == '>')) {
            r += ' ' + name;
            if (p[i] == '>') {
                r += '>';
                return done("clean_tag_6");
            }
            continue;
        }
        if (i >= n || p[i] != '=') {
            r = htmlscan::trimmed(r);
            if (r.empty() || r.back() != '>')
                r += '>';
            flattenLines(r);
            return done("clean_tag_3");
        }
        r += ' ' + name + '=';
        ++i;
        skipWs();
        if (i < n && p[i] == '\\')
            ++i;
        char quote;
        if (i < n && (p[i] == '"' || p[i] == '\'')) {
            quote = p[i++];
            r += quote;
            while (i < n && !(p[i] == quote && p[i - 1] != '\\'))
                r += p[i++];
            replaceAll(r, "\\\"", "&quot;");
        } else {
            std::string value;
            while (i < n && !std::strchr("\r\n >", p[i]))
                value += p[i++];
            quote = value.find('"') == std::string::npos ? '"' : '\'';
            r += quote + value;
        }
        skipWs();
        if (i < n && (p[i] == '"' || p[i] == '\''))
            ++i;
        if (!r.empty() && r.back() == '\\')
            r.pop_back();
        r += quote;
        skipWs();
        if (i < n && p[i] == '>') {
            r += '>';
            flattenLines(r);
            return done("clean_tag_4");
        }
        if (++counted >= 101) {
            flattenLines(r);
            return done("clean_tag_5");
        }
    }
}

} // namespace

void _zdHtmlHelp::cleanTag(const char *tag, StringBuffer &out, LogBase *log)
{
    out.weakClear();
    if (!tag)
        return;
    if (log)
        log->logData("cleaning_tag", tag);
    setOut(out, cleanTagText(tag, log));
}

void _zdHtmlHelp::getAttrValue(const char *tag, const char *name, StringBuffer &out)
{
    out.weakClear();
    if (!tag || !name)
        return;
    const std::string t(tag);
    char quote = '"';
    size_t at = findNoCase(t, (std::string(name) + "=\"").c_str());
    if (at == std::string::npos) {
        quote = '\'';
        at = findNoCase(t, (std::string(name) + "='").c_str());
    }
    if (at == std::string::npos)
        return;
    const size_t start = at + std::strlen(name) + 2;
    const size_t end = t.find(quote, start);
    if (end == std::string::npos)
        return;
    std::string value = htmlscan::trimmed(t.substr(start, end - start));
    for (char &c : value)
        if (c == '\\')
            c = '/';
    setOut(out, value);
}

void _zdHtmlHelp::getAttrValueSpaced(const char *tag, const char *name, StringBuffer &out)
{
    out.weakClear();
    if (!tag || !name)
        return;
    const std::string t(tag);
    for (char quote : {'"', '\''}) {
        const std::string key = std::string(" ") + name + "=" + quote;
        const size_t at = findNoCase(t, key.c_str());
        if (at == std::string::npos)
            continue;
        const size_t end = t.find(quote, at + key.size());
        if (end != std::string::npos)
            setOut(out, htmlscan::trimmed(t.substr(at + key.size(), end - at - key.size())));
        return;
    }
}

void _zdHtmlHelp::getCharset(const StringBuffer &html, StringBuffer &out, LogBase &)
{
    getCharsetFromText(html.getString(), out);
}

void _zdHtmlHelp::getCharsetFromText(const char *text, StringBuffer &out)
{
    out.weakClear();
    if (!text)
        return;
    const std::string t(text);
    std::string result;
    bool decided = false;
    htmlscan::forEachMeta(t, [&](const std::string &tag) {
        std::string charset = attr(tag, "charset");
        if (!charset.empty()) {
            result = charset;
            return decided = true;
        }
        if (isContentTypeMeta(tag)) {
            valueAfter(attr(tag, "content"), "CHARSET=", result);
            return decided = true;
        }
        return false;
    });
    if (!decided && findNoCase(t, "<?xml ") != std::string::npos) {
        const size_t at = findNoCase(t, "encoding=\"");
        if (at != std::string::npos) {
            const size_t start = at + 10;
            const size_t end = t.find('"', start);
            if (end != std::string::npos)
                result = t.substr(start, end - start);
            if (equalsNoCase(result, "utf-16"))
                result.clear();
        }
    }
    setOut(out, result);
}

void _zdHtmlHelp::removeCharsetMeta(StringBuffer &html, LogBase &)
{
    const std::string t(html.getString());
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = findNoCase(t, "<meta", pos)) != std::string::npos;) {
        out += t.substr(pos, at - pos);
        const size_t close = htmlscan::toUnquotedClose(t, at);
        const std::string raw = t.substr(at, close - at);
        StringBuffer clean;
        cleanTag((raw + ">").c_str(), clean, nullptr);
        if (!isContentTypeMeta(clean.getString()))
            out += raw + ">";
        pos = close < t.size() ? close + 1 : t.size();
    }
    out += t.substr(pos);
    setOut(html, out);
}

bool _zdHtmlHelp::ensureHtmlSkeleton(StringBuffer &html)
{
    std::string t(html.getString(), html.getSize());
    auto has = [&](const char *s) { return findNoCase(t, s) != std::string::npos; };
    bool changed = false;
    if (!has("<html")) {
        t = "<html>" + t;
        changed = true;
    }
    if (!has("</html>")) {
        t += "</html>";
        changed = true;
    }
    if (!has("<head")) {
        replaceFirst(t, "<HTML>", "<html>");
        replaceFirst(t, "<html>", "<html><head>");
        if (has("<body")) {
            replaceFirst(t, "<BODY", "<body");
            replaceFirst(t, "<body", "</head><body");
        } else {
            replaceFirst(t, "</HTML>", "</html>");
            replaceFirst(t, "<head>", "<head></head>");
        }
        changed = true;
    }
    if (!has("<body")) {
        replaceFirst(t, "</HEAD>", "</head>");
        replaceFirst(t, "</head>", "</head><body>");
        changed = true;
    }
    if (!has("</body>")) {
        replaceFirst(t, "</HTML>", "</html>");
        replaceFirst(t, "</html>", "</body></html>");
        changed = true;
    }
    if (changed)
        setOut(html, t);
    return changed;
}

bool _zdHtmlHelp::addCharsetMetaTag(StringBuffer &html, const char *charset, LogBase &log)
{
    LogContextExitor ctx(log, "addCharsetMetaTag", log.m_verboseLogging);
    if (log.m_verboseLogging)
        log.logData("charset", charset ? charset : "");
    ensureHtmlSkeleton(html);
    std::string t(html.getString(), html.getSize());
    const size_t head = findNoCase(t, "<head");
    const size_t close = head == std::string::npos ? head : t.find('>', head);
    if (close == std::string::npos)
        return false;
    const std::string headTag = t.substr(head, close - head + 1);
    std::string replacement = headTag;
    replaceFirst(replacement, "/>", ">");
    replacement += std::string("<META http-equiv=\"Content-Type\" content=\"text/html;charset=") + (charset ? charset : "")
                   + "\">";
    const size_t at = t.find(headTag);
    if (at == std::string::npos) {
        if (log.m_verboseLogging)
            log.logError("Failed to replace HTML head tag.");
        return false;
    }
    t.replace(at, headTag.size(), replacement);
    setOut(html, t);
    return true;
}

bool _zdHtmlHelp::convertHtml(DataBuffer &html, const char *toCharset, const char *defaultFromCharset,
                              StringBuffer &fromCharset, LogBase &log)
{
    LogContextExitor ctx(log, "convertHtml");
    const bool verbose = log.m_verboseLogging;
    _zdCharset target;
    target.setByName(toCharset);
    const int32_t toPage = target.getCodePage();
    const bool wide = toPage == 1200 || toPage == 1201;
    std::string copy(reinterpret_cast<const char *>(html.getData()), html.getSize());
    for (char &c : copy)
        if (c == 0)
            c = ' ';
    StringBuffer declared;
    getCharsetFromText(copy.c_str(), declared);
    std::string from;
    if (declared.getSize()) {
        from = declared.getString();
        log.logData("charsetIndicatedInHtml", from.c_str());
    } else if (defaultFromCharset) {
        from = defaultFromCharset;
        log.logData("defaultFromCharset", from.c_str());
    } else {
        from = "utf-8";
        log.logInfo("Assuming the from charset is utf-8");
    }
    from = htmlscan::trimmed(from);
    for (char &c : from)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    setOut(fromCharset, from);
    _zdCharset source;
    source.setByName(from.c_str());
    const int32_t fromPage = source.getCodePage();

    EncodingConvert conv;
    StringBuffer work;
    work.appendN(copy.data(), static_cast<uint32_t>(copy.size()));
    if (fromPage != toPage) {
        DataBuffer converted;
        if (!wide) {
            conv.EncConvert(fromPage, toPage, html.getData(), html.getSize(), converted, log);
            setOut(work, std::string(reinterpret_cast<const char *>(converted.getData()), converted.getSize()));
        } else if (from == "utf-8" || !CharsetNaming::isKnownCharsetName(from.c_str())) {
            setOut(work, std::string(reinterpret_cast<const char *>(html.getData()), html.getSize()));
        } else {
            if (verbose)
                log.logInfo("First converting to utf-8...");
            conv.convertFromCharsetName(from.c_str(), 65001, html.getData(), html.getSize(), converted, log);
            setOut(work, std::string(reinterpret_cast<const char *>(converted.getData()), converted.getSize()));
        }
    }
    removeCharsetMeta(work, log);
    addCharsetMetaTag(work, toCharset, log);
    html.clearData();
    const auto *w = reinterpret_cast<const unsigned char *>(work.getString());
    if (!wide) {
        html.append(w, work.getSize());
        return true;
    }
    if (verbose)
        log.logInfo("Converting HTML from utf-8...");
    if (!CharsetNaming::isKnownCharsetName(toCharset)) {
        log.logError("ToCharset is not valid.");
        log.logData("ToCharset", toCharset ? toCharset : "");
        html.append(w, work.getSize());
    } else if (equalsNoCase(toCharset ? toCharset : "", "utf-8")) {
        html.append(w, work.getSize());
    } else {
        if (verbose)
            log.logInfo("Converting from utf-8 to final charset...");
        conv.convertToCharsetName(65001, toCharset, w, work.getSize(), html, log);
    }
    return true;
}
