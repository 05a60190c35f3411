#include "text/ClsStringTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "text/ClsMethodScope.h"

ClsStringTable *ClsStringTable::createNewCls() { return new (std::nothrow) ClsStringTable(); }

void ClsStringTable::Clear()
{
    ClsMethodScope scope(*this, "Clear");
    m_table.clear();
}

bool ClsStringTable::Append(XString &text)
{
    ClsMethodScope scope(*this, "Append");
    return m_table.appendString(true, text.getUtf8Sb());
}

bool ClsStringTable::AppendFromFile(int maxLineLen, XString &charset, XString &path)
{
    ClsMethodScope scope(*this, "AppendFromFile");
    return m_table.appendFromFile(maxLineLen, charset.getUtf8(), path, log());
}

bool ClsStringTable::AppendFromSb(XString &builderText)
{
    ClsMethodScope scope(*this, "AppendFromSb");
    return m_table.appendLines(builderText.getUtf8());
}

bool ClsStringTable::StringAt(int index, XString &out)
{
    ClsMethodScope scope(*this, "StringAt");
    return m_table.getStringAt(index, out.getUtf8SbForWrite());
}

int ClsStringTable::IntAt(int index)
{
    ClsMethodScope scope(*this, "IntAt");
    StringBuffer entry;
    if (!m_table.getStringAt(index, entry))
        return -1;
    return static_cast<int>(std::strtol(entry.getString(), nullptr, 10));
}

bool ClsStringTable::SaveToFile(XString &charset, bool lineEndingFlag, XString &path)
{
    ClsMethodScope scope(*this, "SaveToFile");
    return m_table.saveToFile(charset.getUtf8(), lineEndingFlag, path, log());
}

bool ClsStringTable::SplitAndAppend(XString &text, XString &delimiter, bool exceptDoubleQuoted, bool exceptEscaped)
{
    ClsMethodScope scope(*this, "SplitAndAppend");
    const char separator = delimiter.getAnsi()[0];
    return m_table.splitAndAppend(text.getUtf8(), separator, exceptDoubleQuoted, exceptEscaped);
}

bool ClsStringTable::appendHashMapKeys(const _zdHashMap &map, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "appendHashMapKeys");
    bool ok = true;
    map.forEach([&](const char *key, ZandrelObject *) {
        if (*key)
            ok = m_table.appendBytes(false, key, static_cast<uint32_t>(std::strlen(key))) && ok;
    });
    return ok;
}

bool ClsStringTable::toString(XString &out)
{
    out.clear();
    CritSecExitor lock(this);
    return m_table.appendAllCrlf(out.getUtf8SbForWrite());
}
