#include "json/ZdJsonDoc.h"

#include <new>

#include "json/ZdJsonObject.h"

_zdJsonDoc *_zdJsonDoc::createNew() { return new (nullptr, std::nothrow) _zdJsonDoc(); }

_zdJsonDoc::~_zdJsonDoc()
{
    deleteJsonTree(m_top);
    m_top = nullptr;
    m_source.freeData();
}

bool _zdJsonDoc::replaceTopObject()
{
    deleteJsonTree(m_top);
    m_top = _zdJsonObject::createNew(this);
    return m_top != nullptr;
}

bool _zdJsonDoc::resetDoc()
{
    if (!replaceTopObject())
        return false;
    m_source.clearData();
    return true;
}

bool _zdJsonDoc::spanBytes(const _zdJsonSpan &span, const char *&bytes, uint32_t &n) const
{
    if (uint64_t(span.offset) + span.length > m_source.getSize())
        return false;
    n = span.length;
    bytes = n ? reinterpret_cast<const char *>(m_source.getData()) + span.offset : "";
    return true;
}

bool _zdJsonDoc::appendSpan(const _zdJsonSpan &span, StringBuffer &out) const
{
    const char *bytes;
    uint32_t n;
    return spanBytes(span, bytes, n) && out.appendN(bytes, n);
}

bool _zdJsonDoc::decodeSpan(const _zdJsonSpan &span, StringBuffer &out) const
{
    const char *bytes;
    uint32_t n;
    return spanBytes(span, bytes, n) && StringBuffer::decodeJsonEscapes(bytes, n, out);
}
