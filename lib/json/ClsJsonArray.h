// The JSON array API class: a handle on one array value of a JSON document,
// with indexed reading, replacing, inserting and removing of elements, and
// emitting and loading as text. An empty handle reads as an array without
// elements; the methods that write first give it a document holding "[]".
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "json/ClsJsonMixin.h"

class ClsJsonObject;
class ClsStringBuilder;

class ClsJsonArray : public ClsBase, public _clsJsonMixin {
public:
    // A new empty handle with one reference for the caller, or null.
    static ClsJsonArray *createNewCls();
    ~ClsJsonArray() override;

    int get_Size();
    bool get_EmitCompact();
    void put_EmitCompact(bool compact);
    bool get_EmitCrLf();
    void put_EmitCrLf(bool crlf);

    bool StringAt(int index, XString &out);
    int IntAt(int index);
    bool BoolAt(int index);
    bool IsNullAt(int index);
    int TypeAt(int index);
    ClsJsonObject *ObjectAt(int index);
    ClsJsonArray *ArrayAt(int index);

    bool SetStringAt(int index, XString &value);
    bool SetNumberAt(int index, XString &number);
    bool SetIntAt(int index, int value);
    bool SetBoolAt(int index, bool value);
    bool SetNullAt(int index);
    // An index from 0 to size-1 inserts before that element, any other appends.
    bool AddStringAt(int index, XString &value);
    bool AddNumberAt(int index, XString &number);
    bool AddIntAt(int index, int value);
    bool AddBoolAt(int index, bool value);
    bool AddNullAt(int index);
    bool AddObjectAt(int index);
    bool AddArrayAt(int index);
    bool DeleteAt(int index);

    bool Emit(XString &out);
    bool EmitSb(ClsStringBuilder &sb);
    // Replaces what the handle refers to by a new document parsed from the text.
    bool Load(XString &json);
    bool LoadSb(ClsStringBuilder &sb);

    bool addValueAt(int index, const StringBuffer &text, bool stringFlag, LogBase &log);
    bool setValueAt(int index, const StringBuffer &text, bool stringFlag, LogBase &log);
    bool stringAt(int index, StringBuffer &out);
    ClsJsonObject *objectAt(int index);
    ClsJsonArray *arrayAt(int index);
    bool ensureEmptyArray(LogBase &log);
    bool loadArray(const StringBuffer &text, LogBase &log);

private:
    ClsJsonArray() = default;
    bool emitTo(StringBuffer &out);
    // The element's decoded text compared with a literal, ignoring case.
    bool elementEquals(int index, const char *literal);

    bool m_compact = true;
    bool m_crlf = true;
};
