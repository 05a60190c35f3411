// The path queries every content reader runs on the XML form of a message.
#pragma once

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"

namespace pkcs7xml {

// One handle, released when the scope ends.
class Handle {
public:
    explicit Handle(ClsXml *xml) : m_xml(xml) {}
    ~Handle() { ClsBase::releaseIfValid(m_xml); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    explicit operator bool() const { return m_xml != nullptr; }
    ClsXml *operator->() const { return m_xml; }
    ClsXml &operator*() const { return *m_xml; }

private:
    ClsXml *m_xml;
};

// Moves xml along a path that ends in "$"; quiet, false leaves it in place.
inline bool moveAlong(ClsXml &xml, const char *path)
{
    XString ignored;
    LogNull quiet;
    return xml.zandrelPath(path, ignored, quiet);
}

// The content a path that ends in "*" returns; quiet.
inline bool textAt(ClsXml &xml, const char *path, XString &out)
{
    LogNull quiet;
    return xml.zandrelPath(path, out, quiet);
}

} // namespace pkcs7xml
