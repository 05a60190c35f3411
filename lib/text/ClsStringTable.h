// The string-table API class: an ordered list of UTF-8 strings kept in a
// packed _zdStringTable.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "core/containers/ZdHashMap.h"
#include "text/ZdStringTable.h"

class ClsStringTable : public ClsBase {
public:
    static ClsStringTable *createNewCls();
    ~ClsStringTable() override = default;

    int get_Count() const { return m_table.numStrings(); }
    void Clear();
    bool Append(XString &text);
    bool AppendFromFile(int maxLineLen, XString &charset, XString &path);
    // The text of a string builder, one entry per line.
    bool AppendFromSb(XString &builderText);
    // Appends to out's UTF-8 form; false for a bad index.
    bool StringAt(int index, XString &out);
    // The entry's decimal value; -1 for a bad index.
    int IntAt(int index);
    bool SaveToFile(XString &charset, bool lineEndingFlag, XString &path);
    // Only the first character of the delimiter (in the ANSI code page) is used.
    bool SplitAndAppend(XString &text, XString &delimiter, bool exceptDoubleQuoted, bool exceptEscaped);

    bool appendHashMapKeys(const _zdHashMap &map, LogBase &log);
    bool toString(XString &out) override;

private:
    ClsStringTable() = default;

    _zdStringTable m_table;
};
