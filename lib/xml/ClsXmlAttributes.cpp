// Adding, replacing, changing, removing and testing the current element's
// attributes. A cleaned append trims and cleans the name and keeps duplicates;
// add-or-replace takes the name as passed and moves the attribute to the end.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/XmlArgs.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

uint32_t len(const char *s) { return s ? uint32_t(std::strlen(s)) : 0; }

} // namespace

bool ClsXml::addAttribute(const char *name, const char *value)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    if (!value)
        value = "";
    if (!n.isEmpty())
        m_tree->addAttribute(n, value, len(value), false, false);
    return true;
}

bool ClsXml::addAttributeInt(const char *name, int32_t value)
{
    return addAttribute(name, xmlargs::decimal(value).getString());
}

bool ClsXml::updateAttribute(const char *name, const char *value, LogBase &log)
{
    CritSecExitor lock(this);
    if (!name || !checkTree(log))
        return false;
    CritSecExitor docLocked(docLock());
    if (!value)
        value = "";
    m_tree->updateAttribute(name, len(name), value, len(value), false, false);
    return true;
}

bool ClsXml::updateAttributeInt(const char *name, int32_t value, LogBase &log)
{
    return updateAttribute(name, xmlargs::decimal(value).getString(), log);
}

bool ClsXml::removeAttribute(const char *name)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    m_tree->removeAttribute(n.getString());
    return true;
}

bool ClsXml::hasAttrWithValue(const char *name, const char *value)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->hasAttrWithValue(name, value);
}

bool ClsXml::getAttributeNameAt(int32_t index, StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->getAttributeName(index, out);
}

bool ClsXml::getAttributeValueAt(int32_t index, StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->getAttributeValue(index, out);
}

bool ClsXml::getAttrValue(const char *name, StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    return !n.isEmpty() && m_tree->getAttributeValueByName(n.getString(), out);
}

bool ClsXml::getChildAttrValue(const char *tag, const char *name, StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    if (!frame.ok() || !tag || !name)
        return false;
    const TreeNode *child = m_tree->findChild(tag, nullptr);
    return child && child->getAttributeValueByName(name, out);
}

bool ClsXml::getChildAttrValueAt(const char *tag, int32_t index, StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    if (!frame.ok() || !tag)
        return false;
    const TreeNode *child = m_tree->findChild(tag, nullptr);
    return child && child->getAttributeValue(index, out);
}

// --- Public methods ---

bool ClsXml::AddAttribute(XString &name, XString &value)
{
    XmlMethodFrame frame(*this, "AddAttribute");
    return frame.ok() && addAttribute(name.getUtf8(), value.getUtf8());
}

bool ClsXml::AddAttributeInt(XString &name, int32_t value)
{
    XmlMethodFrame frame(*this, "AddAttributeInt");
    return frame.ok() && addAttributeInt(name.getUtf8(), value);
}

bool ClsXml::AddOrUpdateAttribute(XString &name, XString &value)
{
    XmlMethodFrame frame(*this, "AddOrUpdateAttribute");
    if (!frame.ok())
        return false;
    if (m_tree->hasAttribute(name.getUtf8()))
        return updateAttribute(name.getUtf8(), value.getUtf8(), log());
    return addAttribute(name.getUtf8(), value.getUtf8());
}

bool ClsXml::AddOrUpdateAttributeInt(XString &name, int32_t value)
{
    XString text;
    text.appendInt(value);
    XmlMethodFrame frame(*this, "AddOrUpdateAttributeInt");
    if (!frame.ok())
        return false;
    if (m_tree->hasAttribute(name.getUtf8()))
        return updateAttribute(name.getUtf8(), text.getUtf8(), log());
    return addAttribute(name.getUtf8(), text.getUtf8());
}

bool ClsXml::UpdateAttribute(XString &name, XString &value)
{
    XmlMethodFrame frame(*this, "UpdateAttribute");
    return frame.ok() && updateAttribute(name.getUtf8(), value.getUtf8(), log());
}

bool ClsXml::UpdateAttributeInt(XString &name, int32_t value)
{
    if (name.isEmpty())
        return false;
    XmlMethodFrame frame(*this, "UpdateAttributeInt");
    return frame.ok() && updateAttributeInt(name.getUtf8(), value, log());
}

bool ClsXml::AddToAttribute(XString &name, int32_t n)
{
    XmlMethodFrame frame(*this, "AddToAttribute");
    if (!frame.ok())
        return false;
    const char *attr = name.getUtf8();
    StringBuffer old;
    if (m_tree->getAttributeValueByName(attr, old)) {
        const StringBuffer value = xmlargs::decimal(old.intValue() + n);
        m_tree->updateAttribute(attr, len(attr), value.getString(), value.getSize(), false, false);
    } else {
        const StringBuffer value = xmlargs::decimal(n);
        m_tree->addAttributeBytes(attr, len(attr), value.getString(), value.getSize(), false, false);
    }
    return true;
}

bool ClsXml::RemoveAttribute(XString &name)
{
    XmlMethodFrame frame(*this, "RemoveAttribute");
    return frame.ok() && removeAttribute(name.getUtf8());
}

bool ClsXml::RemoveAllAttributes()
{
    XmlMethodFrame frame(*this, "RemoveAllAttributes");
    if (!frame.ok())
        return false;
    m_tree->removeAllAttributes();
    return true;
}

bool ClsXml::HasAttribute(XString &name)
{
    XmlMethodFrame frame(*this, "HasAttribute");
    return frame.ok() && m_tree->hasAttribute(name.getUtf8());
}

bool ClsXml::HasAttrWithValue(XString &name, XString &value)
{
    XmlMethodFrame frame(*this, "HasAttrWithValue");
    return frame.ok() && m_tree->hasAttrWithValue(name.getUtf8(), value.getUtf8());
}

bool ClsXml::GetChildAttributeByIndex(int32_t childIndex, int32_t attrIndex, StringBuffer &out)
{
    XmlMethodFrame frame(*this, "GetChildAttributeByIndex");
    if (!frame.ok())
        return false;
    const TreeNode *child = m_tree->getChild(childIndex);
    if (!child || child->getNumAttributes() == 0)
        return false;
    return child->getAttributeValue(attrIndex, out);
}
