// One argument or the result of a task: a type code and its value. Strings,
// bytes and implementation objects are owned by the argument.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class ClsBase;
class DataBuffer;
class XString;
class _clsBaseHolder;

class _zdTaskArg : public ZandrelObject {
public:
    enum Type : int32_t {
        kNone = 0,
        kObject = 1, // a library object not owned; as a result a signed 32-bit integer
        kInt64 = 2,
        kUint32 = 3,
        kBool = 4,
        kString = 5,
        kBytes = 6,
        kCls = 7,
    };

    _zdTaskArg() = default;
    ~_zdTaskArg() override { reset(); }
    _zdTaskArg(const _zdTaskArg &) = delete;
    _zdTaskArg &operator=(const _zdTaskArg &) = delete;

    static _zdTaskArg *createNew();

    int32_t type() const { return m_type; }
    // The name ResultType reports: "int", "int64", "ulong", "bool", "string", "bytes", "object" or "void".
    const char *typeName() const;

    // Each setter first drops the value held before. The owned forms take over the given object.
    void setObject(ZandrelObject *obj);
    void setInt(int32_t value);
    void setInt64(int64_t value);
    void setUint32(uint32_t value);
    void setBool(bool value);
    void setString(XString *text);
    void setBytes(DataBuffer *bytes);
    void setCls(_clsBaseHolder *holder);
    void reset();

    ZandrelObject *object() const { return m_type == kObject ? m_obj : nullptr; }
    int32_t intValue() const { return int32_t(m_word); }
    int64_t int64Value() const { return int64_t(uint64_t(m_high) << 32 | m_word); }
    uint32_t uint32Value() const { return m_word; }
    bool boolValue() const { return m_word != 0; }
    // Null unless the type matches and a value is held.
    XString *string() const;
    DataBuffer *bytes() const;
    ClsBase *cls() const;

private:
    void setWords(Type type, uint32_t low, uint32_t high);
    void setPointer(Type type, ZandrelObject *obj);

    int32_t m_type = kNone;
    uint32_t m_word = 0;
    uint32_t m_high = 0;
    ZandrelObject *m_obj = nullptr;
};
