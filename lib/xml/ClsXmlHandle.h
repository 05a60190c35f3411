// One XML handle, released when the scope ends.
#pragma once

#include "core/objects/ClsBase.h"
#include "xml/ClsXml.h"

class ClsXmlHandle {
public:
    explicit ClsXmlHandle(ClsXml *xml) : m_xml(xml) {}
    ~ClsXmlHandle() { ClsBase::releaseIfValid(m_xml); }
    ClsXmlHandle(const ClsXmlHandle &) = delete;
    ClsXmlHandle &operator=(const ClsXmlHandle &) = delete;
    explicit operator bool() const { return m_xml != nullptr; }
    ClsXml *operator->() const { return m_xml; }
    ClsXml &operator*() const { return *m_xml; }
    ClsXml *get() const { return m_xml; }

private:
    ClsXml *m_xml;
};
