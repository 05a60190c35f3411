// Tag paths ('|'-separated tags, the any-prefix rule), path-addressed updates
// and reads, content pattern tests and the record search.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/XmlArgs.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

// Relies on the caller's frame. A path without '|' names a direct child, and anything else is
// walked by navigatePath without creating elements.
TreeNode *ClsXml::resolveTagPath(StringBuffer &path, LogBase &log)
{
    if (path.containsChar('|')) {
        StringBuffer command;
        return navigatePath(path.getString(), false, false, command, log);
    }
    return m_tree->findChild(path.getString(), nullptr);
}

// Returns the element whose children lastTag should be matched against. For "a|b|c" lastTag is "c"
// and the walk covers "a|b"; for "a|c" the remaining "a" is a plain child lookup. start is used
// just for a path without '|'; longer ones are resolved from m_tree, which is what the callers
// pass as start. path is used up in the process.
TreeNode *ClsXml::splitTagPath(TreeNode *start, StringBuffer &path, StringBuffer &lastTag, LogBase &log)
{
    if (!path.containsChar('|')) {
        lastTag.setSb(path);
        return start;
    }
    lastTag.weakClear();
    path.takeAfterLastChar('|', lastTag);
    return resolveTagPath(path, log);
}

// Trims into a local copy, so the caller's text stays unchanged.
TreeNode *ClsXml::resolveTrimmedTagPath(const char *tagPath, LogBase &log)
{
    StringBuffer path = xmlargs::trimmed(tagPath);
    return resolveTagPath(path, log);
}

ClsXml *ClsXml::findChild(const char *tagPath)
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? handleOrNull(resolveTrimmedTagPath(tagPath, log())) : nullptr;
}

// Uses the same lookup as findChild but repositions this handle.
bool ClsXml::moveToChildWithTag(const char *tagPath)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && moveTo(resolveTrimmedTagPath(tagPath, log()));
}

// A parent path that cannot be resolved counts as 0 children.
int32_t ClsXml::numChildrenHavingTag(const char *tagPath)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return 0;
    StringBuffer path = xmlargs::trimmed(tagPath), last;
    TreeNode *parent = splitTagPath(m_tree, path, last, log());
    return parent ? parent->numChildrenWithTag(last.getString()) : 0;
}

// n counts from 0 among the children that carry the last tag, not among all children: with a, b, a
// the second "a" is n = 1.
ClsXml *ClsXml::getNthChildWithTag(const char *tagPath, int32_t n, LogBase &log)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    StringBuffer path = xmlargs::trimmed(tagPath), last;
    TreeNode *parent = splitTagPath(m_tree, path, last, log);
    return parent ? handleOrNull(parent->getNthChildWithTag(n, last.getString())) : nullptr;
}

ClsXml *ClsXml::getChildWithAttr(const char *tagPath, const char *attrName, const char *pattern)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    // A parent path that is not there goes unreported here, unlike in getNthChildWithTag, which
    // uses the caller's log.
    LogNull quiet;
    StringBuffer path = xmlargs::trimmed(tagPath), last;
    TreeNode *parent = splitTagPath(m_tree, path, last, quiet);
    return parent ? handleOrNull(parent->findChildWithAttr(last.getString(), attrName, pattern)) : nullptr;
}

// Trims the tag but compares the text exactly as given. The tag is looked up among direct
// children, so it cannot be a '|' path.
bool ClsXml::childContentEquals(const char *tag, const char *text)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer t = xmlargs::trimmed(tag);
    const TreeNode *child = m_tree->findChild(t.getString(), nullptr);
    return child && compareStrings(child->getContent(), text) == 0;
}

// Shared by the two path-addressed updates and needs their open frame. With create set, missing
// elements on the path are added; a null result has already been logged as a failure.
TreeNode *ClsXml::pathUpdateTarget(XString &path, bool create)
{
    StringBuffer command;
    TreeNode *node = navigatePath(path.getUtf8(), false, create, command, log());
    if (!node)
        logSuccessFailure(false);
    return node;
}

// An update that fails with create set may still have added elements, because the path is walked
// before the content is stored.
bool ClsXml::UpdateAt(XString &path, bool create, XString &content)
{
    XmlMethodFrame frame(*this, "UpdateAt");
    TreeNode *node = frame.ok() ? pathUpdateTarget(path, create) : nullptr;
    return node && node->setContent(content.getUtf8());
}

bool ClsXml::UpdateAttrAt(XString &path, bool create, XString &name, XString &value)
{
    XmlMethodFrame frame(*this, "UpdateAttrAt");
    TreeNode *node = frame.ok() ? pathUpdateTarget(path, create) : nullptr;
    if (!node)
        return false;
    // References are enough here, since both buffers belong to the caller's strings and outlast
    // the call.
    const StringBuffer &n = name.getUtf8Sb();
    const StringBuffer &v = value.getUtf8Sb();
    node->updateAttribute(n.getString(), n.getSize(), v.getString(), v.getSize(), false, false);
    return true;
}

// A result of -1 means the path or the handle was unusable, while 0 means that the element was
// reached and has no children.
int32_t ClsXml::NumChildrenAt(XString &path)
{
    XmlMethodFrame frame(*this, "NumChildrenAt");
    if (!frame.ok())
        return -1;
    StringBuffer command;
    const TreeNode *node = navigatePath(path.getUtf8(), false, false, command, log());
    if (!node)
        return -1;
    return node->isValid() ? node->getNumChildren() : 0;
}

// Creates missing elements on the way, since updateChildContent asks for that. Its result is
// dropped, so callers get no sign of a failure.
void ClsXml::UpdateChildContent(XString &path, XString &content)
{
    XmlMethodFrame frame(*this, "UpdateChildContent");
    if (frame.ok())
        updateChildContent(path.getUtf8(), content.getUtf8());
}

void ClsXml::UpdateChildContentInt(XString &path, int32_t value)
{
    XmlMethodFrame frame(*this, "UpdateChildContentInt");
    if (frame.ok())
        updateChildContentInt(path.getUtf8(), value);
}

// Gives 0 for an unusable handle, where the quiet getChildIntValue gives -1.
int32_t ClsXml::GetChildIntValue(XString &path)
{
    XmlMethodFrame frame(*this, "GetChildIntValue");
    if (!frame.ok())
        return 0;
    LogNull quiet;
    StringBuffer command;
    const TreeNode *node = navigatePath(path.getUtf8(), false, false, command, quiet);
    return node ? node->getContentInt() : 0;
}

bool ClsXml::GetChildBoolValue(XString &path)
{
    XmlMethodFrame frame(*this, "GetChildBoolValue");
    return frame.ok() && getChildBoolValue(path.getUtf8());
}

bool ClsXml::HasChildWithTagAndContent(XString &tagPath, XString &content)
{
    XmlMethodFrame frame(*this, "HasChildWithTagAndContent");
    if (!frame.ok())
        return false;
    StringBuffer path = xmlargs::trimmed(tagPath.getUtf8()), last;
    const TreeNode *parent = splitTagPath(m_tree, path, last, log());
    // Tag and content must match on the same child of the resolved parent.
    return parent && parent->hasChildWithTagAndContent(last.getString(), content.getUtf8());
}

bool ClsXml::ContentMatches(XString &pattern, bool caseSensitive)
{
    XmlMethodFrame frame(*this, "ContentMatches");
    return frame.ok() && m_tree->contentMatches(pattern.getUtf8(), caseSensitive);
}

bool ClsXml::ChildContentMatches(XString &tagPath, XString &pattern, bool caseSensitive)
{
    XmlMethodFrame frame(*this, "ChildContentMatches");
    if (!frame.ok())
        return false;
    // The path is resolved first and then that one element's content is tested, so later siblings
    // with the same tag are not tried.
    const TreeNode *node = resolveTrimmedTagPath(tagPath.getUtf8(), log());
    return node && node->contentMatches(pattern.getUtf8(), caseSensitive);
}

// The part of the path before the last '|' selects the element to start from; the last tag and the
// pattern are then handed to its record search.
ClsXml *ClsXml::FindNextRecord(XString &tagPath, XString &pattern)
{
    XmlMethodFrame frame(*this, "FindNextRecord");
    if (!frame.ok())
        return nullptr;
    StringBuffer path = xmlargs::trimmed(tagPath.getUtf8()), last;
    TreeNode *start = splitTagPath(m_tree, path, last, log());
    return start ? handleOrNull(start->findNextRecord(last.getString(), pattern.getUtf8())) : nullptr;
}
