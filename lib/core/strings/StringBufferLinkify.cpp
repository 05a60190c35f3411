// StringBuffer: turning plain http and https URLs into anchors.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"

namespace zandrel {

namespace {

// A URL ends at white space, brackets and quotes; quotes end it so that it
// cannot leave the attribute it is written into.
inline bool endsUrl(char c) { return !c || std::strchr(" \t\r\n<>()[]{}\"'", c); }

const char *earliestScheme(const char *p)
{
    const char *http = findSubstringNoCase(p, "http://");
    const char *https = findSubstringNoCase(p, "https://");
    if (!http || (https && https < http))
        return https;
    return http;
}

} // namespace

void StringBuffer::linkifySegment(StringBuffer &sb)
{
    if (!sb.isValidObject())
        return;
    StringBuffer out;
    const char *p = sb.getString();
    for (const char *hit; (hit = earliestScheme(p));) {
        out.appendN(p, uint32_t(hit - p));
        const char *end = hit;
        while (!endsUrl(*end))
            ++end;
        const uint32_t n = uint32_t(end - hit);
        out.append("<a href=\"");
        out.appendXmlEscapedN(hit, n);
        out.append("\">");
        out.appendXmlEscapedN(hit, n);
        out.append("</a>");
        p = end;
    }
    out.append(p);
    sb.takeSb(out);
}

void StringBuffer::linkifyUrls()
{
    if (!isValidObject())
        return;
    StringBuffer out, segment;
    const char *p = m_str;
    if (const char *body = findSubstringNoCase(p, "<body")) {
        out.appendN(p, uint32_t(body - p));
        p = body;
    }
    for (;;) {
        const char *anchor = findSubstringNoCase(p, "<a");
        const char *segEnd = anchor ? anchor : p + std::strlen(p);
        if (segEnd > p) {
            segment.weakClear();
            segment.appendN(p, uint32_t(segEnd - p));
            linkifySegment(segment);
            out.appendSb(segment);
        }
        if (!anchor)
            break;
        const char *close = findSubstringNoCase(anchor, "</a");
        if (!close) {
            out.append(anchor);
            break;
        }
        out.appendN(anchor, uint32_t(close - anchor));
        p = close;
    }
    takeSb(out);
}

} // namespace zandrel
