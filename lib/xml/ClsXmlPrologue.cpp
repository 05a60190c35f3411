// Settings of the whole document, kept in its record and shared by every handle on it.
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

void ClsXml::AddStyleSheet(XString &text)
{
    XmlMethodFrame frame(*this, "AddStyleSheet");
    if (frame.ok())
        m_tree->addStylesheetText(text.getUtf8());
}

void ClsXml::get_DocType(XString &out)
{
    out.clear();
    XmlQuietFrame frame(*this);
    if (frame.ok())
        out.appendSbUtf8(m_tree->getDocument()->m_doctype);
}

void ClsXml::put_DocType(XString &text)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->getDocument()->m_doctype.setString(text.getUtf8());
}

bool ClsXml::get_Standalone()
{
    XmlQuietFrame frame(*this);
    StringBuffer value;
    bool found = false;
    return frame.ok() && m_tree->getStandalone(value, found) && value.equalsIgnoreCase("yes");
}

void ClsXml::put_Standalone(bool on)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->setStandalone(on ? "yes" : "no");
}

void ClsXml::put_Encoding(XString &text) { setEncoding(text.getUtf8()); }

bool ClsXml::get_WriteBom()
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->getEmitBom();
}

void ClsXml::put_WriteBom(bool on)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->setEmitBom(on);
}

bool ClsXml::get_CompactOutput()
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->getEmitCompact();
}

void ClsXml::put_CompactOutput(bool on)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->setEmitCompact(on);
}

int32_t ClsXml::getDocumentSerial()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getDocSerial() : 0;
}
