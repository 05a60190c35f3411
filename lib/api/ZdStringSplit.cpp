// ZdString: cutting the text into a new public string list.
#include <new>

#include "api/ZdString.h"
#include "api/ZdStringArray.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "text/ClsStringArray.h"

namespace {

// The parts cut(utf8, parts) makes of the text, in a new list; null without
// text or memory.
template <typename Cut> ZdStringArray *splitInto(XString *text, bool keepEmpty, Cut &&cut)
{
    if (!text)
        return nullptr;
    ZdStringArray *out = ZdStringArray::createNew();
    auto *list = out ? dynamic_cast<ClsStringArray *>(out->getImpl()) : nullptr;
    if (!list) {
        delete out;
        return nullptr;
    }
    list->put_Unique(false);
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    cut(text->getUtf8Sb(), parts);
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        const zandrel::StringBuffer *sb = parts.sbAt(i);
        if (sb && (keepEmpty || sb->getSize()))
            list->appendBytes(sb->getString(), sb->getSize());
    }
    return out;
}

} // namespace

ZdStringArray *ZdString::split(char delim, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty)
{
    return splitInto(m_text, keepEmpty, [&](const zandrel::StringBuffer &sb, ExtPtrArray &parts) {
        sb.split(parts, delim, exceptDoubleQuoted, exceptEscaped);
    });
}

ZdStringArray *ZdString::split2(const char *delims, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty)
{
    return splitInto(m_text, keepEmpty, [&](const zandrel::StringBuffer &sb, ExtPtrArray &parts) {
        sb.splitOnChars(parts, delims, exceptDoubleQuoted, exceptEscaped);
    });
}

ZdStringArray *ZdString::split2W(const wchar_t *delims, bool exceptDoubleQuoted, bool exceptEscaped, bool keepEmpty)
{
    XString set;
    set.setFromUnicode(delims ? delims : L"");
    return split2(set.getAnsi(), exceptDoubleQuoted, exceptEscaped, keepEmpty);
}

ZdStringArray *ZdString::splitAtWS() { return split2(" \t\r\n", true, true, false); }

ZdStringArray *ZdString::tokenize(const char *punctuation)
{
    return splitInto(m_text, false, [&](const zandrel::StringBuffer &sb, ExtPtrArray &parts) {
        sb.tokenize(parts, punctuation);
    });
}

ZdStringArray *ZdString::tokenizeW(const wchar_t *punctuation)
{
    XString set;
    set.setFromUnicode(punctuation ? punctuation : L"");
    return tokenize(set.getUtf8());
}
