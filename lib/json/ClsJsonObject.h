// The JSON object API class: a handle on one object node of a JSON document.
// It loads text into that node, emits it, reads and edits values by member
// index or JSON path, and hands out further handles on nodes of the same
// document. Handles share the document; a handle whose node was removed
// fails its calls.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "json/ClsJsonMixin.h"

class ClsHashtable;
class ClsJsonArray;
class ClsStringBuilder;
class ClsStringTable;
class DataBuffer;
class _zdHashMap;
class _zdJsonBase;

class ClsJsonObject : public ClsBase, public _clsJsonMixin {
public:
    // Path result modes of the path engine.
    static constexpr int kValueOrObject = 0;
    static constexpr int kValueNode = 1;
    static constexpr int kRemove = 2;

    // A new object with one reference for the caller, or null.
    static ClsJsonObject *createNewCls();
    ~ClsJsonObject() override;

    // ----- Properties -----
    int getI() const { return m_i; }
    void setI(int i) { m_i = i; }
    int getJ() const { return m_j; }
    void setJ(int j) { m_j = j; }
    int getK() const { return m_k; }
    void setK(int k) { m_k = k; }
    void get_PathDelimiter(XString &out);
    // Trimmed in place; an empty text keeps the delimiter.
    void put_PathDelimiter(XString &delimiter);
    bool get_EmitCompact() const { return m_compact; }
    void put_EmitCompact(bool compact) { m_compact = compact; }
    bool get_EmitCrLf() const { return m_crlf; }
    void put_EmitCrLf(bool crlf) { m_crlf = crlf; }
    int get_Size();

    // ----- Loading, emitting and navigation -----
    bool Load(XString &json);
    bool LoadSb(ClsStringBuilder &sb);
    bool LoadFile(XString &path);
    bool Emit(XString &out);
    bool EmitSb(ClsStringBuilder &sb);
    bool EmitWithSubs(ClsHashtable &variables, bool omitEmpty, XString &out);
    int TypeAt(int index);
    bool NameAt(int index, XString &out);
    int IndexOf(XString &name);
    ClsJsonObject *ObjectAt(int index);
    ClsJsonArray *ArrayAt(int index);
    ClsJsonObject *ObjectOf(XString &path);
    ClsJsonArray *ArrayOf(XString &path);
    int SizeOfArray(XString &path);
    bool HasMember(XString &path);
    int JsonTypeOf(XString &path);
    ClsJsonObject *GetDocRoot();

    bool ensureDoc();
    bool ensureDocRef();
    // Parses the bytes (handed over) into the node, or as a new top object.
    bool loadJson(DataBuffer &bytes, LogBase &log);
    bool emitToSb(StringBuffer &out, LogBase &log);
    bool emitWithSubs(StringBuffer &out, _zdHashMap *variables, bool omitEmpty, LogBase &log);
    bool emitBase64Url(StringBuffer &out, LogBase &log);
    // The index of the first member with exactly this stored name, -1 when none.
    int indexOf(const StringBuffer &name);
    // A negative index means the last member.
    ClsJsonObject *objectAt(int index);
    ClsJsonArray *arrayAt(int index);
    ClsJsonObject *objectOf(const char *path, LogBase &log);
    int sizeOfArray(const char *path, LogBase &log);
    bool hasMember(const char *path, LogBase &log);

    // ----- Typed access and editing -----
    bool StringAt(int index, XString &out);
    int IntAt(int index);
    bool BoolAt(int index);
    bool IsNullAt(int index);
    bool StringOf(XString &path, XString &out);
    bool StringOfSb(XString &path, ClsStringBuilder &sb);
    int IntOf(XString &path);
    bool BoolOf(XString &path);
    bool IsNullOf(XString &path);
    // The value decoded by the named encoding (its text as it is for an empty name), appended.
    bool BytesOf(XString &path, XString &encoding, DataBuffer &out);

    bool UpdateString(XString &path, XString &value);
    bool UpdateNumber(XString &path, XString &number);
    bool UpdateInt(XString &path, int value);
    bool UpdateBool(XString &path, bool value);
    bool UpdateNull(XString &path);
    bool UpdateSb(XString &path, ClsStringBuilder &sb);
    bool UpdateBd(XString &path, XString &encoding, DataBuffer &bytes);
    bool SetStringOf(XString &path, XString &value);
    bool SetNumberOf(XString &path, XString &number);
    bool SetIntOf(XString &path, int value);
    bool SetBoolOf(XString &path, bool value);
    bool SetNullOf(XString &path);
    bool SetStringAt(int index, XString &value);
    bool SetNumberAt(int index, XString &number);
    bool SetIntAt(int index, int value);
    bool SetBoolAt(int index, bool value);
    bool SetNullAt(int index);

    bool AddStringAt(int index, XString &name, XString &value);
    bool AddNumberAt(int index, XString &name, XString &number);
    bool AddIntAt(int index, XString &name, int value);
    bool AddBoolAt(int index, XString &name, bool value);
    bool AddNullAt(int index, XString &name);
    bool AppendString(XString &name, XString &value);
    bool AppendInt(XString &name, int value);
    bool AppendBool(XString &name, bool value);
    bool AddObjectAt(int index, XString &name);
    bool AddArrayAt(int index, XString &name);
    ClsJsonObject *AppendObject(XString &name);
    ClsJsonArray *AppendArray(XString &name);
    bool AppendArrayFromTable(XString &name, ClsStringTable &table);
    bool RenameAt(int index, XString &name);
    bool Rename(XString &oldName, XString &newName);
    bool DeleteAt(int index);
    bool Delete(XString &name);

    bool valueAtPath(const char *path, StringBuffer &out, LogBase &log);
    bool stringOfSb(const char *path, StringBuffer &out, LogBase &log);
    bool stringOf(XString &path, StringBuffer &out, LogBase &log);
    bool stringAt(int index, StringBuffer &out);
    bool updateString(const char *path, const char *value, LogBase &log);
    bool updateInt(const char *path, int value, LogBase &log);
    bool setValueAtPath(const char *path, const StringBuffer &value, bool autoCreate, bool stringFlag, LogBase &log);
    bool setValueAt(int index, const StringBuffer &value, bool stringFlag, LogBase &log);
    // Names are stored JSON-escaped, as parsed names are.
    bool insertMember(int index, const StringBuffer &name, const StringBuffer &value, bool stringFlag, LogBase &log);
    bool renameAt(int index, const StringBuffer &name);
    bool deleteAt(int index);

    bool appendString(const char *name, const char *value);
    bool appendInt(const char *name, int value);
    bool appendBool(const char *name, bool value);
    bool appendNumber(const char *name, const char *number);
    bool appendNull(const char *name);
    ClsJsonObject *appendObject(const char *name);
    ClsJsonArray *appendArray(const char *name);

    // ----- Records, search and clone -----
    ClsJsonObject *FindRecord(XString &arrayPath, XString &relPath, XString &pattern, bool caseSensitive);
    bool FindRecordString(XString &arrayPath, XString &relPath, XString &pattern, bool caseSensitive,
                          XString &returnPath, XString &out);
    ClsJsonObject *FindObjectWithMember(XString &name);
    ClsJsonObject *Clone();
    bool Predefine(XString &name);
    bool LoadPredefined(XString &name);

    // ----- Firebase events -----
    bool FirebasePut(XString &path, XString &data);
    bool FirebasePatch(XString &path, XString &data);
    bool FirebaseApplyEvent(XString &name, XString &data);
    bool firebasePut(const char *path, const char *data, int typeCode, LogBase &log);
    bool firebasePatch(const char *path, const char *data, int typeCode, LogBase &log);

    // A path from the node (held locked by the caller).
    _zdJsonBase *resolvePath(_zdJsonBase *from, const char *path, bool autoCreate, int mode, LogBase &log);

private:
    ClsJsonObject() = default;

    bool loadText(const StringBuffer &text, LogBase &log);
    bool emitNode(StringBuffer &out, _zdHashMap *variables, bool substitute, bool omitEmpty, LogBase &log);
    // A new handle on a node of this document (taking over nodeRef).
    ClsJsonObject *objectHandle(_zdWeakPtr *nodeRef);
    ClsJsonArray *arrayHandle(_zdWeakPtr *nodeRef);
    bool updateAtPath(XString &path, const StringBuffer &value, bool autoCreate, bool stringFlag);
    bool addMember(int index, XString &name, const StringBuffer &value, bool stringFlag);
    // The array value at the path, or null (the node lock then left).
    _zdJsonValue *navigateToArray(JsonObjectLock &node, const char *path, LogBase &log);
    bool valueAtPathFrom(_zdJsonBase *object, const char *path, StringBuffer &out, LogBase &log);
    // The first object element whose relative path matches, under the node lock.
    _zdJsonObject *findRecordNode(JsonObjectLock &node, XString &arrayPath, XString &relPath, XString &pattern,
                                  bool caseSensitive);
    bool storePutData(_zdJsonValue *value, StringBuffer &data, int typeCode, LogBase &log);
    void patchMember(_zdJsonObject *target, ClsJsonObject &patch, int i, LogBase &log);

    int32_t m_i = 0;
    int32_t m_j = 0;
    int32_t m_k = 0;
    char m_delimiter = '.';
    bool m_compact = true;
    bool m_crlf = true;
};
