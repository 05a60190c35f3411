// StringBuffer: parking ISO-2022-JP two-byte segments behind plain markers, so
// that byte-wise edits cannot split them, and putting them back.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"

namespace zandrel {

namespace {

const char kMarker[] = "ZD_ISO2022_";
const char kEnterTwoByte[] = "\x1b$B";
const char kBackToAscii[] = "\x1b(B";

void appendMarker(StringBuffer &out, uint32_t number)
{
    out.append(kMarker);
    out.appendUint32(number);
}

} // namespace

void StringBuffer::protectIso2022(ExtPtrArray &segments)
{
    if (!isValidObject() || !std::strstr(m_str, kEnterTwoByte))
        return;
    StringBuffer out;
    out.setSecure(m_secure);
    uint32_t number = 0;
    const char *p = m_str;
    while (*p) {
        const char *start = std::strstr(p, kEnterTwoByte);
        if (!start) {
            out.append(p);
            break;
        }
        out.appendN(p, uint32_t(start - p));
        const char *close = findSubstringNoCase(start, kBackToAscii);
        StringBuffer *segment = createNew();
        if (!segment || !segments.appendNew(segment))
            return;
        appendMarker(out, ++number);
        if (!close) {
            out.append(start);
            break;
        }
        p = close + std::strlen(kBackToAscii);
        segment->appendN(start, uint32_t(p - start));
    }
    setSb(out);
}

void StringBuffer::restoreIso2022(ExtPtrArray &segments)
{
    for (int32_t i = 0; i < segments.getSize(); ++i) {
        const StringBuffer *segment = segments.sbAt(i);
        StringBuffer marker;
        appendMarker(marker, uint32_t(i + 1));
        replaceFirst(marker.getString(), segment ? segment->getString() : "");
    }
}

} // namespace zandrel
