// Moving the handle to a related element (the "2" forms and GetRoot2) or
// returning a new handle on it, and the index-based child readers.
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

bool ClsXml::GetChild2(int32_t index)
{
    XmlMethodFrame frame(*this, "GetChild2");
    return frame.ok() && moveTo(m_tree->getChild(index));
}

ClsXml *ClsXml::GetChild(int32_t index)
{
    XmlMethodFrame frame(*this, "GetChild");
    return frame.ok() ? handleOrNull(m_tree->getChild(index)) : nullptr;
}

bool ClsXml::FirstChild2()
{
    XmlMethodFrame frame(*this, "FirstChild2");
    return frame.ok() && moveTo(m_tree->getFirstChild());
}

ClsXml *ClsXml::FirstChild()
{
    XmlMethodFrame frame(*this, "FirstChild");
    return frame.ok() ? handleOrNull(m_tree->getFirstChild()) : nullptr;
}

bool ClsXml::LastChild2()
{
    XmlMethodFrame frame(*this, "LastChild2");
    return frame.ok() && moveTo(m_tree->getLastChild());
}

ClsXml *ClsXml::LastChild()
{
    XmlMethodFrame frame(*this, "LastChild");
    return frame.ok() ? handleOrNull(m_tree->getLastChild()) : nullptr;
}

bool ClsXml::NextSibling2()
{
    XmlMethodFrame frame(*this, "NextSibling2");
    return frame.ok() && moveTo(m_tree->getNextSibling());
}

ClsXml *ClsXml::NextSibling()
{
    XmlMethodFrame frame(*this, "NextSibling");
    return frame.ok() ? handleOrNull(m_tree->getNextSibling()) : nullptr;
}

bool ClsXml::PreviousSibling2()
{
    XmlMethodFrame frame(*this, "PreviousSibling2");
    return frame.ok() && moveTo(m_tree->getPrevSibling());
}

ClsXml *ClsXml::PreviousSibling()
{
    XmlMethodFrame frame(*this, "PreviousSibling");
    return frame.ok() ? handleOrNull(m_tree->getPrevSibling()) : nullptr;
}

bool ClsXml::GetParent2()
{
    XmlMethodFrame frame(*this, "GetParent2");
    return frame.ok() && moveTo(m_tree->getParent());
}

ClsXml *ClsXml::GetParent()
{
    XmlMethodFrame frame(*this, "GetParent");
    return frame.ok() ? handleOrNull(m_tree->getParent()) : nullptr;
}

void ClsXml::GetRoot2()
{
    XmlMethodFrame frame(*this, "GetRoot2");
    if (frame.ok())
        moveTo(m_tree->getRoot());
}

ClsXml *ClsXml::GetRoot()
{
    XmlMethodFrame frame(*this, "GetRoot");
    return frame.ok() ? handleOrNull(m_tree->getRoot()) : nullptr;
}

ClsXml *ClsXml::GetSelf()
{
    XmlMethodFrame frame(*this, "GetSelf");
    return frame.ok() ? handleOrNull(m_tree) : nullptr;
}

bool ClsXml::moveToChild(int32_t index)
{
    CritSecExitor lock(this);
    if (!checkTree(log()))
        return false;
    CritSecExitor docLocked(docLock());
    return moveTo(m_tree->getChild(index));
}

ClsXml *ClsXml::getChild(int32_t index)
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? handleOrNull(m_tree->getChild(index)) : nullptr;
}

bool ClsXml::moveToParent()
{
    CritSecExitor lock(this);
    if (!checkTree(log()))
        return false;
    CritSecExitor docLocked(docLock());
    return moveTo(m_tree->getParent());
}

const char *ClsXml::getChildTagAt(int32_t index)
{
    XmlQuietFrame frame(*this);
    const TreeNode *child = frame.ok() ? m_tree->getChild(index) : nullptr;
    return child ? child->getTag() : "";
}

const char *ClsXml::getChildContentAt(int32_t index)
{
    XmlQuietFrame frame(*this);
    const TreeNode *child = frame.ok() ? m_tree->getChild(index) : nullptr;
    return child ? child->getContent() : "";
}

bool ClsXml::GetChildTag(int32_t index, XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "GetChildTag");
    return frame.ok() && m_tree->getChild(index) && out.setFromUtf8(getChildTagAt(index));
}

bool ClsXml::GetChildTagByIndex(int32_t index, XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "GetChildTagByIndex");
    return frame.ok() && m_tree->getChild(index) && out.setFromUtf8(getChildTagAt(index));
}

bool ClsXml::GetChildContent(int32_t index, XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "GetChildContent");
    return frame.ok() && m_tree->getChild(index) && out.setFromUtf8(getChildContentAt(index));
}

bool ClsXml::GetChildContentByIndex(int32_t index, XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "GetChildContentByIndex");
    return frame.ok() && m_tree->getChild(index) && out.appendUtf8(getChildContentAt(index));
}

ClsXml *ClsXml::GetChildExact(XString &tag, XString &content)
{
    XmlMethodFrame frame(*this, "GetChildExact");
    return frame.ok() ? handleOrNull(m_tree->getNthChildWithTagAndContent(0, tag.getUtf8(), content.getUtf8()))
                      : nullptr;
}

bool ClsXml::HasChildWithContent(XString &content)
{
    XmlMethodFrame frame(*this, "HasChildWithContent");
    return frame.ok() && m_tree->hasChildWithContent(content.getUtf8());
}

ClsXml *ClsXml::getChildWithContent(const char *content)
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? handleOrNull(m_tree->getNthChildWithContent(0, content)) : nullptr;
}
