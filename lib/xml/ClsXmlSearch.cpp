// Searches of the current element's subtree, breadth-first from the element
// itself, optionally resuming after an element found before.
#include "core/containers/ExtPtrArrayRc.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/XmlArgs.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

// The after handle's element, read without its lock (the caller leaves it alone meanwhile).
const TreeNode *afterNode(ClsXml *after)
{
    // A null handle and a handle on a dead element both end up as null, which starts the search
    // from the beginning instead of failing it.
    TreeNode *node = after ? after->treeNode() : nullptr;
    return node && node->isValid() ? node : nullptr;
}

} // namespace

// Returns a bare element without creating a handle on it. The quiet frame closes on return, so
// callers that go on to use the element keep a frame of their own open, as SearchForTag and
// SearchForTag2 do.
TreeNode *ClsXml::searchForTag(ClsXml *after, const char *tag)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    const StringBuffer t = xmlargs::trimmed(tag);
    return m_tree->searchForTag(afterNode(after), t.getString());
}

TreeNode *ClsXml::searchForAttribute(ClsXml *after, const char *tag, const char *attrName, const char *pattern)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return nullptr;
    const StringBuffer t = xmlargs::trimmed(tag), name = xmlargs::trimmed(attrName);
    // A null tag is passed on as null and so stays distinct from an empty one. The pattern is not
    // trimmed, so spaces around it count.
    return m_tree->searchForAttribute(afterNode(after), tag ? t.getString() : nullptr, name.getString(), true, pattern);
}

// Passing the returned handle back as after continues with the next match, which is how a caller
// loops over all of them.
ClsXml *ClsXml::SearchForTag(ClsXml *after, XString &tag)
{
    XmlMethodFrame frame(*this, "SearchForTag");
    return frame.ok() ? handleOrNull(searchForTag(after, tag.getUtf8())) : nullptr;
}

// Moves this handle to the match. Later searches through it then cover the subtree of the new
// position, not the former one.
bool ClsXml::SearchForTag2(ClsXml *after, XString &tag)
{
    XmlMethodFrame frame(*this, "SearchForTag2");
    return frame.ok() && moveTo(searchForTag(after, tag.getUtf8()));
}

ClsXml *ClsXml::SearchForContent(ClsXml *after, XString &tag, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchForContent");
    if (!frame.ok())
        return nullptr;
    const StringBuffer t = xmlargs::trimmed(tag.getUtf8());
    // Calls the element's search directly under this method's frame. The tag was trimmed but the
    // pattern goes in as given.
    return handleOrNull(m_tree->searchForContent(afterNode(after), t.getString(), pattern.getUtf8()));
}

bool ClsXml::SearchForContent2(ClsXml *after, XString &tag, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchForContent2");
    if (!frame.ok())
        return false;
    const StringBuffer t = xmlargs::trimmed(tag.getUtf8());
    // Runs the same search as SearchForContent, but the outcome repositions this handle instead of
    // creating another.
    return moveTo(m_tree->searchForContent(afterNode(after), t.getString(), pattern.getUtf8()));
}

// Tests content without a tag filter, so elements of differing names can match.
ClsXml *ClsXml::SearchAllForContent(ClsXml *after, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchAllForContent");
    return frame.ok() ? handleOrNull(m_tree->searchAllForContent(afterNode(after), pattern.getUtf8())) : nullptr;
}

bool ClsXml::SearchAllForContent2(ClsXml *after, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchAllForContent2");
    return frame.ok() && moveTo(m_tree->searchAllForContent(afterNode(after), pattern.getUtf8()));
}

ClsXml *ClsXml::SearchForAttribute(ClsXml *after, XString &tag, XString &attrName, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchForAttribute");
    return frame.ok() ? handleOrNull(searchForAttribute(after, tag.getUtf8(), attrName.getUtf8(), pattern.getUtf8()))
                      : nullptr;
}

// Shares searchForAttribute with SearchForAttribute, so both find the same element for the same
// arguments.
bool ClsXml::SearchForAttribute2(ClsXml *after, XString &tag, XString &attrName, XString &pattern)
{
    XmlMethodFrame frame(*this, "SearchForAttribute2");
    return frame.ok() && moveTo(searchForAttribute(after, tag.getUtf8(), attrName.getUtf8(), pattern.getUtf8()));
}

bool ClsXml::findSignatuers(ExtPtrArrayRc &out, LogBase &log)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    // The log context opens after the handle check, so an unusable handle leaves no context in the
    // log.
    LogContextExitor ctx(log, "findSignatuers");
    m_tree->findSignatures(*this, out, log);
    // The count is out's total size, so it includes items the caller had already put there.
    // Finding nothing is still a success.
    log.logDataLong("numSignaturesFound", out.getSize());
    return true;
}
