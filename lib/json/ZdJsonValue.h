// A JSON value: a scalar text (with its string flag), an array of elements,
// or an object. Array elements are value nodes or, for objects, the object
// nodes themselves.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "json/ZdJsonBase.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonText.h"

class LogBase;
class _zdJsonObject;
class _zdWeakPtr;
struct _zdJsonEmitParams;

class _zdJsonValue : public _zdJsonBase {
public:
    static constexpr uint32_t kValueTag = 0x9AB300F2;
    static constexpr uint8_t kSpan = _zdJsonText::kSpan;
    static constexpr uint8_t kInline = _zdJsonText::kInline;
    static constexpr uint8_t kHeap = _zdJsonText::kHeap;
    static constexpr uint8_t kArray = 3;
    static constexpr uint8_t kObject = 4;

    // An empty text with the given string flag; null when memory runs out.
    static _zdJsonValue *createNew(_zdJsonDoc *doc, bool stringFlag);
    // An empty array value (kind 3 with an empty list); null when memory runs out.
    static _zdJsonValue *createArray(_zdJsonDoc *doc);
    ~_zdJsonValue() override;

    uint8_t kind() const { return m_kind; }
    bool isString() const { return m_stringFlag != 0; }
    bool isArray() const { return m_kind == kArray; }
    _zdJsonNodeList *elements() { return m_kind == kArray ? &m_content.elements : nullptr; }
    const _zdJsonNodeList *elements() const { return m_kind == kArray ? &m_content.elements : nullptr; }
    _zdJsonObject *object() const { return m_kind == kObject ? m_content.object : nullptr; }

    void clearValue();
    bool setText(const char *text, uint32_t n, bool stringFlag);
    bool setTextSb(const StringBuffer &text, bool stringFlag, LogBase &log);
    // A text of the document's source (the parser's zero-copy form).
    void setSpan(uint32_t offset, uint32_t n);
    // Kind 4 with a new empty object, or kind 3 with a new empty element
    // list; false (an empty text) when memory runs out.
    bool makeObject();
    bool makeArray();
    // The stored bytes of a scalar; false for containers and bad spans.
    bool rawText(const char *&bytes, uint32_t &n) const;

    // The decoded text; containers as compact JSON.
    bool getText(StringBuffer &out) const;
    int32_t getJsonType() const;

    int32_t getArraySize() const;
    bool ensureArray();
    bool addAt(int32_t i, _zdJsonBase *node);
    bool addObjectAt(int32_t i);
    bool addArrayAt(int32_t i, LogBase &log);
    bool addValueAt(int32_t i, const StringBuffer &text, bool stringFlag, LogBase &log);
    bool setValueAt(int32_t i, const StringBuffer &text, bool stringFlag, LogBase &log);
    bool deleteAt(int32_t i);
    _zdJsonBase *elementAt(int32_t i) const;
    bool stringAt(int32_t i, StringBuffer &out) const;
    int32_t typeAt(int32_t i) const;
    _zdWeakPtr *objectRefAt(int32_t i) const;
    _zdWeakPtr *arrayRefAt(int32_t i) const;
    // The self reference of an array value (one reference added); null for other kinds.
    _zdWeakPtr *getWeakRef();
    _zdWeakPtr *getObjectRef(LogBase &log) const;

    // Replaces the value by an object parsed from the bytes (texts copied).
    bool loadJsonObject(DataBuffer &bytes, LogBase &log);
    // Replaces the value by the array parsed from JSON text (texts copied).
    bool loadJsonArray(const StringBuffer &text, LogBase &log);
    bool emitValue(StringBuffer &out, _zdJsonEmitParams &params, bool &empty);

    void detachChildren(JsonStack<_zdJsonBase *> &out);

private:
    _zdJsonValue(_zdJsonDoc *doc, bool stringFlag);
    bool checkTag() const;
    // Frees a heap text, the element list or the object; the kind is left as it was.
    void freeContent();

    uint32_t m_valueTag = kValueTag;
    uint8_t m_kind;
    uint8_t m_stringFlag;
    union {
        _zdJsonText text;
        _zdJsonNodeList elements;
        _zdJsonObject *object;
    } m_content;
};

// The type code of a stored scalar text: string by its flag, else bool,
// null or number by the decoded text.
int32_t jsonScalarType(const char *bytes, uint32_t n, bool stringFlag);
