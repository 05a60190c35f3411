// Changing the current element's content and its list of children, and the
// typed child values other subsystems keep small records in.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"
#include "xml/XmlArgs.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

// Trimmed, with blanks as '_'; a '|' stays and is dropped by the tag cleaning.
StringBuffer plainTag(const char *tag)
{
    StringBuffer sb(tag ? tag : "");
    sb.trimWhitespace();
    sb.replaceChar(' ', '_');
    return sb;
}

} // namespace

ClsXml *ClsXml::newChild(const char *tag, const char *content, LogBase *log)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    LogNull quiet;
    return handleOrNull(appendNewChild(tag, content, log ? *log : quiet));
}

ClsXml *ClsXml::newChildAt(int32_t index, const char *tag, const char *content)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    return handleOrNull(TreeNode::insertNewChildAt(m_tree, index, tag, content ? content : ""));
}

void ClsXml::removeChild(const char *tag)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->removeChildrenWithTag(tag);
}

void ClsXml::removeAllChildren()
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->removeAllChildren();
}

bool ClsXml::transferChildContent(const char *tag, StringBuffer &out)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    out.weakClear();
    TreeNode *child = m_tree->findChild(tag, nullptr);
    return child && child->takeContent(out);
}

bool ClsXml::newChildBase64(const char *tag, const DataBuffer &bytes)
{
    StringBuffer text;
    return bytes.encodeDb("base64", text) && newChild2(tag, text.getString());
}

bool ClsXml::newChildQp(const char *tag, const StringBuffer &bytes)
{
    DataBuffer db;
    StringBuffer text;
    return db.appendSb(bytes) && db.encodeDb("qp", text) && newChild2(tag, text.getString());
}

bool ClsXml::newChildInt(const char *tag, int32_t value) { return newChild2(tag, xmlargs::decimal(value).getString()); }

bool ClsXml::newChildBool(const char *tag, bool value) { return newChild2(tag, value ? "true" : "false"); }

bool ClsXml::getChildBase64Decoded(const char *path, DataBuffer &out)
{
    out.clearData();
    StringBuffer content;
    return getChildContent(path, content) && out.appendEncoded(content.getString(), "base64");
}

bool ClsXml::getChildQpDecoded(const char *path, StringBuffer &out)
{
    out.weakClear();
    StringBuffer content;
    DataBuffer bytes;
    return getChildContent(path, content) &&
           ContentCoding::decodeQuotedPrintable(content.getString(), content.getSize(), bytes) &&
           out.appendDataBuffer(bytes);
}

bool ClsXml::getChildInt(const char *tag, int32_t &out)
{
    out = getChildContentInt(tag);
    return true;
}

bool ClsXml::getChildBool(const char *path, bool &out)
{
    out = false;
    StringBuffer content;
    if (!getChildContent(path, content))
        return false;
    out = content.equals("true");
    return true;
}

// --- Public methods ---

bool ClsXml::AppendToContent(XString &text)
{
    XmlMethodFrame frame(*this, "AppendToContent");
    return frame.ok() && m_tree->appendContent(text.getUtf8());
}

bool ClsXml::AddToContent(int32_t n)
{
    XmlMethodFrame frame(*this, "AddToContent");
    return frame.ok() && m_tree->setContent(xmlargs::decimal(m_tree->getContentInt() + n).getString());
}

bool ClsXml::AddToChildContent(XString &tag, int32_t n)
{
    XmlMethodFrame frame(*this, "AddToChildContent");
    if (!frame.ok())
        return false;
    if (TreeNode *child = m_tree->findChild(tag.getUtf8(), nullptr))
        return child->setContent(xmlargs::decimal(child->getContentInt() + n).getString());
    return newChild2(tag.getUtf8(), xmlargs::decimal(n).getString());
}

bool ClsXml::NewChildInt2(XString &tag, int32_t n)
{
    XmlMethodFrame frame(*this, "NewChildInt2");
    return frame.ok() && newChild2(tag.getUtf8(), xmlargs::decimal(n).getString());
}

ClsXml *ClsXml::NewChildBefore(int32_t index, XString &tag, XString &content)
{
    XmlMethodFrame frame(*this, "NewChildBefore");
    if (!frame.ok())
        return nullptr;
    if (index > m_tree->getNumChildren())
        return newChild(tag.getUtf8(), content.getUtf8(), &log());
    return newChildAt(index < 0 ? 0 : index, plainTag(tag.getUtf8()).getString(), content.getUtf8());
}

ClsXml *ClsXml::NewChildAfter(int32_t index, XString &tag, XString &content)
{
    XmlMethodFrame frame(*this, "NewChildAfter");
    if (!frame.ok())
        return nullptr;
    if (index >= m_tree->getNumChildren() - 1)
        return newChild(tag.getUtf8(), content.getUtf8(), &log());
    return newChildAt(index < 0 ? 1 : index + 1, plainTag(tag.getUtf8()).getString(), content.getUtf8());
}

void ClsXml::RemoveChild(XString &tagPath)
{
    XmlMethodFrame frame(*this, "RemoveChild");
    if (!frame.ok())
        return;
    StringBuffer path(tagPath.getUtf8()), last;
    TreeNode *parent = splitTagPath(m_tree, path, last, log());
    if (!parent)
        return;
    CritSecExitor parentDoc(parent->getDocument());
    parent->removeChildrenWithTag(last.getString());
}

void ClsXml::RemoveChildByIndex(int32_t index)
{
    XmlMethodFrame frame(*this, "RemoveChildByIndex");
    if (frame.ok())
        m_tree->removeChildAt(index);
}

void ClsXml::RemoveChildWithContent(XString &content)
{
    XmlMethodFrame frame(*this, "RemoveChildWithContent");
    if (frame.ok())
        m_tree->removeChildrenWithContent(content.getUtf8());
}

void ClsXml::RemoveAllChildren()
{
    XmlMethodFrame frame(*this, "RemoveAllChildren");
    if (frame.ok())
        m_tree->removeAllChildren();
}

ClsXml *ClsXml::FindOrAddNewChild(XString &path)
{
    XmlMethodFrame frame(*this, "FindOrAddNewChild");
    if (!frame.ok())
        return nullptr;
    StringBuffer exact(path.getUtf8());
    if (TreeNode *found = resolveTagPath(exact, log()))
        return handleOrNull(found);
    return newChild(path.getUtf8(), "", &log());
}
