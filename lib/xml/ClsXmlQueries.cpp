// Queries on the current element's children, content, tag and attributes,
// the two child-appending methods, and the quiet single-element accessors the
// rest of the library reads and writes its XML with.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/XmlArgs.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

// A quiet read under the method's frame, handed out as UTF-8. out is cleared
// once the frame opened; a caller that wants it empty on a failed frame too
// clears it first.
template <class Read> bool readText(ClsXml &xml, const char *method, XString &out, Read read)
{
    // The frame object has to outlive the read: it stays open until the converted text has been
    // written to out, so element data is not touched outside it.
    XmlMethodFrame frame(xml, method);
    if (!frame.ok())
        return false;
    // Clearing before the read means a read that finds nothing returns false with out empty, not
    // with the caller's former text.
    out.clear();
    StringBuffer text;
    return read(text) && out.setFromSbUtf8(text);
}

} // namespace

// --- Finding children ---

ClsXml *ClsXml::GetChildWithTag(XString &tagPath)
{
    XmlMethodFrame frame(*this, "GetChildWithTag");
    return frame.ok() ? getChildWithTag(tagPath.getUtf8()) : nullptr;
}

// The method frame stays open while findChild opens a quiet frame on the same handle, so the two
// kinds of frame must be able to nest on one thread. Many capitalised methods here rely on that.
ClsXml *ClsXml::FindChild(XString &tagPath)
{
    XmlMethodFrame frame(*this, "FindChild");
    return frame.ok() ? findChild(tagPath.getUtf8()) : nullptr;
}

// Moves this handle to the child instead of returning a second handle as FindChild does.
bool ClsXml::FindChild2(XString &tagPath)
{
    XmlMethodFrame frame(*this, "FindChild2");
    return frame.ok() && moveToChildWithTag(tagPath.getUtf8());
}

ClsXml *ClsXml::GetChildWithContent(XString &content)
{
    XmlMethodFrame frame(*this, "GetChildWithContent");
    return frame.ok() ? getChildWithContent(content.getUtf8()) : nullptr;
}

ClsXml *ClsXml::GetChildWithAttr(XString &tagPath, XString &attrName, XString &valuePattern)
{
    XmlMethodFrame frame(*this, "GetChildWithAttr");
    return frame.ok() ? getChildWithAttr(tagPath.getUtf8(), attrName.getUtf8(), valuePattern.getUtf8()) : nullptr;
}

ClsXml *ClsXml::GetNthChildWithTag(XString &tagPath, int32_t n)
{
    XmlMethodFrame frame(*this, "GetNthChildWithTag");
    return frame.ok() ? getNthChildWithTag(tagPath.getUtf8(), n, log()) : nullptr;
}

// Looks among the current element's direct children with the tag exactly as given.
// GetNthChildWithTag, by contrast, trims its argument and accepts a '|' path.
bool ClsXml::GetNthChildWithTag2(XString &tag, int32_t n)
{
    XmlMethodFrame frame(*this, "GetNthChildWithTag2");
    return frame.ok() && moveTo(m_tree->getNthChildWithTag(n, tag.getUtf8()));
}

// A result of 0 covers both no matching child and a handle that failed its check.
int32_t ClsXml::NumChildrenHavingTag(XString &tagPath)
{
    XmlMethodFrame frame(*this, "NumChildrenHavingTag");
    return frame.ok() ? numChildrenHavingTag(tagPath.getUtf8()) : 0;
}

bool ClsXml::HasChildWithTag(XString &tagPath)
{
    XmlMethodFrame frame(*this, "HasChildWithTag");
    if (!frame.ok())
        return false;
    // For "a|b|c", last receives "c" and the rest is resolved to the element that would hold it. A
    // plain "c" keeps the current element as the parent.
    StringBuffer path = xmlargs::trimmed(tagPath.getUtf8()), last;
    const TreeNode *parent = splitTagPath(m_tree, path, last, log());
    return parent && parent->hasChildWithTag(last.getString());
}

ClsXml *ClsXml::ExtractChildByName(XString &tagPath, XString &attrName, XString &attrValue)
{
    XmlMethodFrame frame(*this, "ExtractChildByName");
    if (!frame.ok())
        return nullptr;
    StringBuffer path = xmlargs::trimmed(tagPath.getUtf8()), last;
    const StringBuffer name = xmlargs::trimmed(attrName.getUtf8());
    TreeNode *parent = splitTagPath(m_tree, path, last, log());
    if (!parent)
        return nullptr;
    // Without an attribute name the first direct child with the tag is taken. With one, the lookup
    // goes through the subtree search started at parent, so the match may lie deeper than a direct
    // child.
    TreeNode *found = name.isEmpty()
                          ? parent->findChild(last.getString(), nullptr)
                          : parent->searchForAttribute(nullptr, last.getString(), name.getString(), true, attrValue.getUtf8());
    if (!found || !found->isValid())
        return nullptr;
    // This handle stays in the old document, so it survives the cut.
    found->detach(false);
    // The handle is made after the detach, when the element normally already heads a document
    // record of its own.
    return createHandleOn(found);
}

// --- Content, tag and attributes ---

bool ClsXml::TagContent(XString &tag, XString &out)
{
    // Cleared ahead of the frame so that a failed check also leaves the caller with an empty
    // string.
    out.clear();
    XmlMethodFrame frame(*this, "TagContent");
    if (!frame.ok())
        return false;
    // A null starting point makes the search begin at the current element. The tag is handed over
    // untrimmed, unlike in searchForTag.
    const TreeNode *found = m_tree->searchForTag(nullptr, tag.getUtf8());
    return found && out.setFromUtf8(found->getContent());
}

bool ClsXml::GetChildContent(XString &path, XString &out)
{
    out.clear();
    return readText(*this, "GetChildContent", out,
                    [&](StringBuffer &content) { return getChildContent(path.getUtf8(), content); });
}

bool ClsXml::GetAttrValue(XString &name, XString &out)
{
    out.clear();
    return readText(*this, "GetAttrValue", out,
                    [&](StringBuffer &value) { return getAttrValue(name.getUtf8(), value); });
}

// There is no clear before the frame here, so a failed frame leaves out as it was, while an index
// without an attribute leaves it empty. GetAttributeName behaves the same way.
bool ClsXml::GetAttributeValue(int32_t index, XString &out)
{
    return readText(*this, "GetAttributeValue", out,
                    [&](StringBuffer &value) { return getAttributeValueAt(index, value); });
}

bool ClsXml::GetAttributeName(int32_t index, XString &out)
{
    return readText(*this, "GetAttributeName", out,
                    [&](StringBuffer &name) { return getAttributeNameAt(index, name); });
}

// An absent attribute gives 0, the same as an attribute whose value is 0, so callers that must
// tell them apart need GetAttrValue.
int32_t ClsXml::GetAttrValueInt(XString &name)
{
    XmlMethodFrame frame(*this, "GetAttrValueInt");
    return frame.ok() ? getAttrValueInt(name.getUtf8()) : 0;
}

int32_t ClsXml::GetAttributeValueInt(int32_t index)
{
    XmlMethodFrame frame(*this, "GetAttributeValueInt");
    if (!frame.ok())
        return 0;
    StringBuffer value;
    return m_tree->getAttributeValue(index, value) ? value.intValue() : 0;
}

bool ClsXml::TagEquals(XString &tag)
{
    XmlMethodFrame frame(*this, "TagEquals");
    return frame.ok() && tagEquals(tag.getUtf8());
}

ClsXml *ClsXml::NewChild(XString &tag, XString &content)
{
    XmlMethodFrame frame(*this, "NewChild");
    // appendNewChild opens no frame itself and depends on this one. The new element becomes part
    // of the tree whether or not the caller keeps the returned handle.
    return frame.ok() ? handleOrNull(appendNewChild(tag.getUtf8(), content.getUtf8(), log())) : nullptr;
}

// Inserts exactly as NewChild does but creates no handle, reporting just whether the element was
// added.
bool ClsXml::NewChild2(XString &tag, XString &content)
{
    XmlMethodFrame frame(*this, "NewChild2");
    return frame.ok() && appendNewChild(tag.getUtf8(), content.getUtf8(), log()) != nullptr;
}

// --- Quiet operations ---

ClsXml *ClsXml::getChildWithTag(const char *tagPath)
{
    // Follows findChild's rules: a path with '|' is walked downwards, a plain tag is looked up
    // among the direct children.
    return findChild(tagPath);
}

// Takes one tag, neither trimmed nor split at '|', and tests direct children. Paths need
// HasChildWithTag.
bool ClsXml::hasChildWithTag(const char *tag)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->hasChildWithTag(tag);
}

bool ClsXml::getChildContent(const char *path, StringBuffer &out)
{
    // Cleared first, so a bad handle and a path that leads nowhere both leave out empty.
    out.weakClear();
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    // The walk reports to a null log, so probing for an optional element adds no messages to the
    // handle's own log.
    LogNull quiet;
    StringBuffer command;
    // The second flag is the one pathUpdateTarget fills from its create argument. Reads pass false
    // so that looking up a path does not build it.
    const TreeNode *node = navigatePath(path, false, false, command, quiet);
    if (!node)
        return false;
    // The bytes are copied while the frame is open, so the result no longer depends on the element
    // afterwards.
    out.appendN(node->getContent(), node->getContentLength());
    return true;
}

// Returns a pointer to text that belongs to the child, not a copy. The caller must not free it,
// and must stop using it once that content changes or the element is deleted. Without such a child
// the result is a static empty string.
const char *ClsXml::peekChildContent(const char *tag)
{
    XmlQuietFrame frame(*this);
    const TreeNode *child = frame.ok() ? m_tree->findChild(tag, nullptr) : nullptr;
    return child ? child->getContent() : "";
}

// Looks up a direct child by its tag, not by a path, and gives 0 when there is none.
int32_t ClsXml::getChildContentInt(const char *tag)
{
    XmlQuietFrame frame(*this);
    const TreeNode *child = frame.ok() ? m_tree->findChild(tag, nullptr) : nullptr;
    return child ? child->getContentInt() : 0;
}

// An unusable handle gives -1 and a path that finds nothing gives 0, so neither value proves that
// the element holds that number.
int32_t ClsXml::getChildIntValue(const char *path)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return -1;
    LogNull quiet;
    StringBuffer command;
    const TreeNode *node = navigatePath(path, false, false, command, quiet);
    return node ? node->getContentInt() : 0;
}

// Reads "true" and "false" in any letter case and treats other text as an integer: "TRUE" gives
// true, "0" gives false, "7" gives true. A missing or empty element gives false.
bool ClsXml::getChildBoolValue(const char *path)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    LogNull quiet;
    StringBuffer command;
    const TreeNode *node = navigatePath(path, false, false, command, quiet);
    if (!node || !node->hasContent())
        return false;
    const char *content = node->getContent();
    if (equalsIgnoreCase(content, "true"))
        return true;
    if (equalsIgnoreCase(content, "false"))
        return false;
    return node->getContentInt() != 0;
}

// Passes true as the create flag, so writing to a path may add elements to the tree. The result is
// false when no target is reached or the content cannot be stored.
bool ClsXml::updateChildContent(const char *path, const char *text)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    LogNull quiet;
    StringBuffer command;
    TreeNode *node = navigatePath(path, false, true, command, quiet);
    return node && node->setContent(text);
}

bool ClsXml::updateChildContentInt(const char *path, int32_t value)
{
    StringBuffer text;
    text.appendInt(value);
    return updateChildContent(path, text.getString());
}

// getChildBoolValue reads these back through its integer branch: "1" is neither word, and 1 != 0
// gives true.
bool ClsXml::updateChildContentBool(const char *path, bool value) { return updateChildContent(path, value ? "1" : "0"); }

bool ClsXml::newChild2(const char *tag, const char *content)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && appendNewChild(tag, content, log()) != nullptr;
}

// Opens no frame, so the caller must hold one. With a '|' path the part before the last bar names
// the parent, which is created if missing, and the rest names the new child: "a|b c" puts a child
// "b_c" under "a".
TreeNode *ClsXml::appendNewChild(const char *tag, const char *content, LogBase &log)
{
    if (!m_tree)
        return nullptr;
    StringBuffer t = xmlargs::trimmed(tag);
    // TreeNode::setTag drops spaces from names, so turning them into underscores first keeps words
    // apart: "first name" becomes "first_name" instead of "firstname".
    t.replaceChar(' ', '_');
    TreeNode *parent = m_tree;
    if (const char *bar = t.findLastChar('|')) {
        // bar points into t's own buffer, so both halves are copied out before t is overwritten
        // with the leaf below.
        StringBuffer path, leaf(bar + 1);
        path.appendN(t.getString(), uint32_t(bar - t.getString()));
        StringBuffer command;
        parent = navigatePath(path.getString(), false, true, command, log);
        if (!parent || !parent->isValid())
            return nullptr;
        t.setSb(leaf);
    }
    // Null content is stored as the empty string, so callers may leave it out.
    return TreeNode::appendNewChildWithContent(parent, t.getString(), content ? content : "");
}

// The stored tag can differ from the argument, because the element drops bytes that names may not
// keep.
bool ClsXml::setTag(const char *tag)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->setTag(tag);
}

bool ClsXml::getTag(StringBuffer &out)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok()) {
        // The output is emptied on failure, so a stale tag from an earlier call cannot be taken
        // for this element's.
        out.weakClear();
        return false;
    }
    return out.setString(m_tree->getTag());
}

bool ClsXml::getTag(XString &out)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok()) {
        out.clear();
        return false;
    }
    return out.setFromUtf8(m_tree->getTag());
}

// Points at the element's own tag storage, which a later setTag overwrites or frees. Copy it with
// getTag if it has to last.
const char *ClsXml::peekTag()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getTag() : "";
}

// The prefix is returned with its colon: for "ds:Signature" the colon is at offset 2, so 3 bytes
// are copied and out is "ds:". A tag without a colon gives an empty prefix and still returns true.
bool ClsXml::getTagPrefix(StringBuffer &out)
{
    out.weakClear();
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    const char *tag = m_tree->getTag();
    if (const char *colon = std::strchr(tag, ':'))
        out.appendN(tag, uint32_t(colon + 1 - tag));
    return true;
}

// Compares case-sensitively, and a null text equals no tag.
bool ClsXml::tagEquals(const char *text)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->tagEquals(text);
}

bool ClsXml::tagEqualsNoCase(const char *text)
{
    XmlQuietFrame frame(*this);
    // The null test comes before the comparison, so a null text is simply unequal.
    return frame.ok() && text && equalsIgnoreCase(m_tree->getTag(), text);
}

bool ClsXml::tagMatches(const char *text, bool ignoreCase)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->tagMatches(text, ignoreCase);
}

bool ClsXml::contentEquals(const char *text)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && compareStrings(m_tree->getContent(), text) == 0;
}

// The same borrowing rule as for peekChildContent holds: the text stays owned by the element.
const char *ClsXml::getContentPtr()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getContent() : "";
}

// Replaces out only when the element has content. Otherwise out keeps what it held, and the result
// is true either way, so a caller that needs a fresh value clears out first.
bool ClsXml::getContentSb(StringBuffer &out)
{
    XmlQuietFrame frame(*this);
    if (frame.ok() && m_tree->hasContent())
        out.setString(m_tree->getContent());
    return true;
}

bool ClsXml::getContent(XString &out)
{
    out.clear();
    XmlQuietFrame frame(*this);
    // A failed frame counts as empty content here, giving true with out cleared. False means the
    // conversion into out failed.
    return !frame.ok() || out.setFromUtf8(m_tree->getContent());
}

int32_t ClsXml::getContentInt()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getContentInt() : 0;
}

int32_t ClsXml::getContentLength()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? int32_t(m_tree->getContentLength()) : 0;
}

bool ClsXml::setContent(const char *text)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->setContent(text);
}

// Formats the number and stores it through setContent, so it replaces the existing text.
bool ClsXml::setContentInt(int32_t value)
{
    StringBuffer text;
    text.appendInt(value);
    return setContent(text.getString());
}

int32_t ClsXml::getAttrValueInt(const char *name)
{
    StringBuffer value;
    return getAttrValue(name, value) ? value.intValue() : 0;
}

int32_t ClsXml::getNumAttributes()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getNumAttributes() : 0;
}

int32_t ClsXml::getNumChildren()
{
    XmlQuietFrame frame(*this);
    return frame.ok() ? m_tree->getNumChildren() : 0;
}

bool ClsXml::getCdata()
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->getCdata();
}

// Returns true even when the handle is unusable and nothing was set.
bool ClsXml::setCdata(bool on)
{
    XmlQuietFrame frame(*this);
    if (frame.ok())
        m_tree->setCdata(on);
    return true;
}
