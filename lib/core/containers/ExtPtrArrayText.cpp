// ExtPtrArray: the helpers over StringBuffer items.
#include "core/containers/ExtPtrArray.h"

#include <cstring>

#include "core/strings/CStrings.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

void ExtPtrArray::joinSbs(const char *separator, XString &out) const
{
    out.clear();
    bool first = true;
    for (int32_t i = 0; i < m_count; ++i) {
        const StringBuffer *sb = sbAt(i);
        if (!sb)
            continue;
        if (!first && separator && *separator)
            out.appendUtf8(separator);
        out.appendUtf8N(sb->getString(), sb->getSize());
        first = false;
    }
}

bool ExtPtrArray::splitIntoSbs(const char *text, const char *separator)
{
    if (!text || !separator || !*separator)
        return false;
    ExtPtrArraySb pieces;
    pieces.setOwnsItems(true);
    const size_t sepLen = strlen(separator);
    const char *p = text;
    for (;;) {
        const char *hit = strstr(p, separator);
        const size_t len = hit ? static_cast<size_t>(hit - p) : strlen(p);
        if (len > 0) {
            StringBuffer *sb = StringBuffer::createNew();
            if (!sb || !sb->appendN(p, static_cast<uint32_t>(len)) || !pieces.appendSb(sb)) {
                ZandrelObject::deleteObject(sb);
                return false;
            }
        }
        if (!hit)
            break;
        p = hit + sepLen;
    }
    return transferFrom(pieces);
}

bool ExtPtrArray::containsSb(const char *text) const
{
    return containsString(text, false);
}

bool ExtPtrArray::containsString(const char *text, bool caseInsensitive) const
{
    if (!text)
        return false;
    const uint32_t len = static_cast<uint32_t>(strlen(text));
    for (int32_t i = 0; i < m_count; ++i) {
        const StringBuffer *sb = sbAt(i);
        if (!sb || sb->getSize() != len)
            continue;
        if (caseInsensitive ? equalsIgnoreCaseN(sb->getString(), text, len)
                            : std::memcmp(sb->getString(), text, len) == 0)
            return true;
    }
    return false;
}

bool ExtPtrArray::containsSubstring(const char *text, bool caseInsensitive) const
{
    if (!text)
        return false;
    for (int32_t i = 0; i < m_count; ++i) {
        const StringBuffer *sb = sbAt(i);
        if (!sb)
            continue;
        if (caseInsensitive ? findSubstringNoCase(sb->getString(), text) != nullptr
                            : strstr(sb->getString(), text) != nullptr)
            return true;
    }
    return false;
}

bool ExtPtrArray::copySbAt(int32_t index, StringBuffer &out) const
{
    const StringBuffer *sb = sbAt(index);
    return sb ? out.setSb(*sb) : false;
}

bool ExtPtrArray::sbAtToXString(int32_t index, XString &out) const
{
    const StringBuffer *sb = sbAt(index);
    return sb ? out.setFromSbUtf8(*sb) : false;
}

const char *ExtPtrArray::sbTextAt(int32_t index) const
{
    const StringBuffer *sb = sbAt(index);
    return sb ? sb->getString() : "";
}

bool ExtPtrArray::popSbToXString(XString &out)
{
    ZandrelObject *item = pop();
    if (!item)
        return false;
    StringBuffer *sb = isValidSb(item) ? static_cast<StringBuffer *>(item) : nullptr;
    const bool ok = sb ? out.takeUtf8Sb(*sb) : false;
    ZandrelObject::deleteObject(item);
    return ok;
}

uint32_t ExtPtrArray::sbTotalMemory() const
{
    uint32_t total = uint32_t(m_capacity) * 4;
    for (int32_t i = 0; i < m_count; ++i)
        if (const StringBuffer *sb = sbAt(i))
            total += sb->getTotalMemory();
    return total;
}

void ExtPtrArraySb::logAll(LogBase &log, const char *tag) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (const StringBuffer *sb = sbAt(i))
            log.logDataSb(tag, *sb);
    }
}
