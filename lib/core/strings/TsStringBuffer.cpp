#include "core/strings/TsStringBuffer.h"

_tsStringBuffer::~_tsStringBuffer()
{
    enter();
    leave();
}

bool _tsStringBuffer::setSb(const StringBuffer &other)
{
    CritSecExitor lock(*this);
    return m_sb.setSb(other);
}

bool _tsStringBuffer::setString(const char *text)
{
    CritSecExitor lock(*this);
    return m_sb.setString(text);
}

void _tsStringBuffer::clear()
{
    CritSecExitor lock(*this);
    m_sb.clear();
}

bool _tsStringBuffer::append(const char *text)
{
    CritSecExitor lock(*this);
    return m_sb.append(text);
}

bool _tsStringBuffer::appendN(const void *bytes, uint32_t n)
{
    CritSecExitor lock(*this);
    return m_sb.appendN(bytes, n);
}

bool _tsStringBuffer::appendSb(const StringBuffer &other)
{
    CritSecExitor lock(*this);
    return m_sb.appendSb(other);
}

bool _tsStringBuffer::appendInt(int32_t value)
{
    CritSecExitor lock(*this);
    return m_sb.appendInt(value);
}

bool _tsStringBuffer::appendUint32(uint32_t value)
{
    CritSecExitor lock(*this);
    return m_sb.appendUint32(value);
}

bool _tsStringBuffer::appendInt64(int64_t value)
{
    CritSecExitor lock(*this);
    return m_sb.appendInt64(value);
}

void _tsStringBuffer::shorten(uint32_t n)
{
    CritSecExitor lock(*this);
    m_sb.shorten(n);
}

void _tsStringBuffer::trimWhitespace()
{
    CritSecExitor lock(*this);
    m_sb.trimWhitespace();
}

bool _tsStringBuffer::endsWith(const char *text)
{
    CritSecExitor lock(*this);
    return m_sb.endsWith(text);
}

bool _tsStringBuffer::equals(const char *text)
{
    CritSecExitor lock(*this);
    return m_sb.equals(text);
}

uint32_t _tsStringBuffer::getSize()
{
    CritSecExitor lock(*this);
    return m_sb.getSize();
}

bool _tsStringBuffer::copyToSb(StringBuffer &other)
{
    CritSecExitor lock(*this);
    return other.appendSb(m_sb);
}
