#include "json/ZdJsonMember.h"

#include <new>

#include "core/log/LogBase.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

_zdJsonMember *_zdJsonMember::createNew(_zdJsonDoc *doc)
{
    return new (doc ? doc->pool() : nullptr, std::nothrow) _zdJsonMember(doc);
}

_zdJsonMember::~_zdJsonMember()
{
    dropValue();
    m_name.release(m_nodeForm);
}

void _zdJsonMember::dropValue()
{
    if (!heldSpan())
        deleteJsonTree(m_value);
    m_nodeBits &= uint8_t(~(kHeldSpan | kHeldString));
    m_value = nullptr;
}

void _zdJsonMember::detachChildren(JsonStack<_zdJsonBase *> &out)
{
    if (!heldSpan() && m_value && out.push(m_value))
        m_value = nullptr;
}

bool _zdJsonMember::setName(const char *text, uint32_t n)
{
    m_name.release(m_nodeForm);
    return m_name.setCopy(m_nodeForm, text, n);
}

bool _zdJsonMember::getName(StringBuffer &out) const
{
    const char *bytes;
    uint32_t n;
    return m_name.raw(m_nodeForm, *this, bytes, n) && StringBuffer::decodeJsonEscapes(bytes, n, out);
}

bool _zdJsonMember::getValueText(StringBuffer &out) const
{
    if (heldSpan())
        return doc() && doc()->decodeSpan(m_span, out);
    return m_value && m_value->getText(out);
}

_zdJsonValue *_zdJsonMember::value() const
{
    if (!heldSpan())
        return m_value;
    _zdJsonValue *value = _zdJsonValue::createNew(doc(), (m_nodeBits & kHeldString) != 0);
    if (!value)
        return nullptr;
    value->setSpan(m_span.offset, m_span.length);
    auto *self = const_cast<_zdJsonMember *>(this);
    self->m_nodeBits &= uint8_t(~(kHeldSpan | kHeldString));
    self->m_value = value;
    return value;
}

void _zdJsonMember::setValue(_zdJsonValue *value)
{
    if (heldSpan() || m_value != value)
        dropValue();
    m_value = value;
}

bool _zdJsonMember::heldScalar(const char *&bytes, uint32_t &n, bool &stringFlag) const
{
    if (!heldSpan() || !doc() || !doc()->spanBytes(m_span, bytes, n))
        return false;
    stringFlag = (m_nodeBits & kHeldString) != 0;
    return true;
}

int32_t _zdJsonMember::valueType() const
{
    if (!heldSpan())
        return m_value ? m_value->getJsonType() : -1;
    const char *bytes;
    uint32_t n;
    bool stringFlag;
    return heldScalar(bytes, n, stringFlag) ? jsonScalarType(bytes, n, stringFlag) : kJsonNumber;
}

_zdJsonMember *newValueMember(_zdJsonDoc *doc, const StringBuffer &name, const StringBuffer &text, bool stringFlag,
                              LogBase &log)
{
    _zdJsonMember *member = _zdJsonMember::createNew(doc);
    if (!member)
        return nullptr;
    _zdJsonValue *value = member->setName(name) ? _zdJsonValue::createNew(doc, stringFlag) : nullptr;
    if (!value || !value->setTextSb(text, stringFlag, log)) {
        deleteJsonTree(value);
        deleteJsonTree(member);
        return nullptr;
    }
    member->setValue(value);
    return member;
}

_zdJsonMember *newObjectMember(_zdJsonDoc *doc, const StringBuffer &name, LogBase &log)
{
    _zdJsonMember *member = _zdJsonMember::createNew(doc);
    if (!member || !member->setName(name)) {
        log.logError("newObjectMember failure (1)");
        deleteJsonTree(member);
        return nullptr;
    }
    _zdJsonValue *value = _zdJsonValue::createNew(doc, false);
    if (!value) {
        log.logError("newObjectMember failure (2)");
        deleteJsonTree(member);
        return nullptr;
    }
    member->setValue(value);
    if (!value->makeObject()) {
        log.logError("newObjectMember failure (3)");
        deleteJsonTree(member);
        return nullptr;
    }
    return member;
}

_zdJsonMember *newArrayMember(_zdJsonDoc *doc, const StringBuffer &name)
{
    _zdJsonMember *member = _zdJsonMember::createNew(doc);
    _zdJsonValue *value = member && member->setName(name) ? _zdJsonValue::createNew(doc, false) : nullptr;
    if (!value) {
        deleteJsonTree(member);
        return nullptr;
    }
    member->setValue(value);
    if (!value->makeArray()) {
        deleteJsonTree(member);
        return nullptr;
    }
    return member;
}
