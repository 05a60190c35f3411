// A member of a JSON object: its stored (escaped) name and its value. A
// parsed scalar value stays a span of the source held in the member itself
// until something asks for its value node, which is then made once; most
// documents are read and written without ever asking, and so cost one node
// per member instead of two.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "json/ZdJsonBase.h"
#include "json/ZdJsonText.h"

class LogBase;
class _zdJsonValue;

class _zdJsonMember : public _zdJsonBase {
public:
    // A member with an empty name and no value; null when memory runs out.
    static _zdJsonMember *createNew(_zdJsonDoc *doc);
    ~_zdJsonMember() override;

    // Stores a copy of the (already escaped) name.
    bool setName(const char *text, uint32_t n);
    bool setName(const StringBuffer &name) { return setName(name.getString(), name.getSize()); }
    void setNameSpan(uint32_t offset, uint32_t n) { m_name.setSpan(m_nodeForm, offset, n); }
    // Compares the stored name byte for byte.
    bool nameEquals(const char *text, uint32_t n) const { return m_name.equals(m_nodeForm, *this, text, n); }
    // Appends the decoded name.
    bool getName(StringBuffer &out) const;
    // The stored name as it is; false when its span lies outside the source.
    bool rawName(const char *&bytes, uint32_t &n) const { return m_name.raw(m_nodeForm, *this, bytes, n); }
    // Appends the stored name as it is, between double quotes when quoted;
    // out is anything with put(char) and put(bytes, n).
    template <class Out> bool writeName(Out &out, bool quoted) const
    {
        const char *bytes;
        uint32_t n;
        return rawName(bytes, n) && (!quoted || out.put('"')) && out.put(bytes, n) && (!quoted || out.put('"'));
    }
    bool getValueText(StringBuffer &out) const;

    // The value node, made from a span held in place on first request; null
    // without value or when memory runs out.
    _zdJsonValue *value() const;
    // The value node only when one exists already: a held span is a scalar,
    // so the look-ups that want an object or array make no node for it.
    _zdJsonValue *valueNode() const { return heldSpan() ? nullptr : m_value; }
    // Takes ownership; a value held before is deleted.
    void setValue(_zdJsonValue *value);
    // A scalar value as a span of the source, held in place (the parser's form).
    void setSpanValue(uint32_t offset, uint32_t n, bool stringFlag)
    {
        // A parsed member has nothing to drop yet.
        if (heldSpan() || m_value)
            dropValue();
        m_span = {offset, n};
        m_nodeBits |= uint8_t(kHeldSpan | (stringFlag ? kHeldString : 0));
    }
    // A span held in place: its bytes and string flag; false when the
    // member holds none (or its span lies outside the source).
    bool heldScalar(const char *&bytes, uint32_t &n, bool &stringFlag) const;
    // The type code of the value, -1 without value.
    int32_t valueType() const;

    void detachChildren(JsonStack<_zdJsonBase *> &out);

private:
    static constexpr uint8_t kHeldSpan = 1;
    static constexpr uint8_t kHeldString = 2;

    explicit _zdJsonMember(_zdJsonDoc *doc) : _zdJsonBase(kMemberNode, doc) { m_name.setEmpty(m_nodeForm); }
    bool heldSpan() const { return (m_nodeBits & kHeldSpan) != 0; }
    // Drops a held span or deletes the value node.
    void dropValue();

    _zdJsonText m_name;
    // The value node, or the span of a held scalar (m_nodeBits tells which).
    union {
        _zdJsonValue *m_value = nullptr;
        _zdJsonSpan m_span;
    };
};

// New members holding a value, an empty object or an empty array; null
// (nothing left behind) when a step fails.
_zdJsonMember *newValueMember(_zdJsonDoc *doc, const StringBuffer &name, const StringBuffer &text, bool stringFlag,
                              LogBase &log);
_zdJsonMember *newObjectMember(_zdJsonDoc *doc, const StringBuffer &name, LogBase &log);
_zdJsonMember *newArrayMember(_zdJsonDoc *doc, const StringBuffer &name);
