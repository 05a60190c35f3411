#include "core/strings/StringPair.h"

#include <new>

namespace {

StringBuffer *copyOf(const char *text) { return (text && *text) ? StringBuffer::createWithString(text) : nullptr; }

} // namespace

StringPair::StringPair(const char *name, const char *value) : m_name(copyOf(name)), m_value(copyOf(value)) {}

StringPair::~StringPair()
{
    StringBuffer::deleteSb(m_name);
    StringBuffer::deleteSb(m_value);
    m_name = m_value = nullptr;
}

StringPair *StringPair::createNew() { return new (std::nothrow) StringPair(); }

StringPair *StringPair::createNewObject(const char *name, const char *value)
{
    return new (std::nothrow) StringPair(name, value);
}

StringBuffer *StringPair::getKeyBuf()
{
    if (!m_name)
        m_name = StringBuffer::createNew();
    return m_name;
}

StringBuffer *StringPair::getValueBuf()
{
    if (!m_value)
        m_value = StringBuffer::createNew();
    return m_value;
}

void StringPair::setValue(const char *text)
{
    if (m_value)
        m_value->setString(text ? text : "");
    else
        m_value = copyOf(text);
}
