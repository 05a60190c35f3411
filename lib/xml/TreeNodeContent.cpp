// A node's own content, its attributes and its direct children.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringPair.h"
#include "xml/AttributeSet.h"
#include "xml/TreeNode.h"

namespace {

// "*:name" matches name itself and anything after the tag's first ':'.
bool tagMatchesRule(const char *tag, const char *name, bool caseInsensitive)
{
    // A null name matches no tag at all. A bare "*" gets no special treatment: without the colon
    // after it, it is compared like an ordinary tag.
    if (!name)
        return false;
    // The exact branch compares first bytes before calling strcmp, a cheap way out for tags that
    // differ at once. It also holds for empty strings, whose first byte is the terminator.
    auto eq = [caseInsensitive](const char *a, const char *b) {
        return caseInsensitive ? equalsIgnoreCase(a, b) : (a[0] == b[0] && std::strcmp(a, b) == 0);
    };
    if (name[0] == '*' && name[1] == ':') {
        name += 2;
        if (eq(tag, name))
            return true;
        // Only the first colon splits the tag. "*:Body" matches "Body" and "soap:Body", but for
        // "a:b:Body" the part compared is "b:Body", so that tag fails.
        const char *colon = std::strchr(tag, ':');
        return colon && eq(colon + 1, name);
    }
    return eq(tag, name);
}

} // namespace

// --- Content ---

const char *TreeNode::getContent() const { return isValid() && m_content ? m_content->getString() : ""; }

uint32_t TreeNode::getContentLength() const { return isValid() && m_content ? m_content->getSize() : 0; }

int32_t TreeNode::getContentInt() const { return isValid() && m_content ? m_content->intValue() : 0; }

// The buffer is made on first need, so a null m_content is a normal state that readers must
// expect. An existing buffer is returned with its text untouched; callers that replace the text
// clear it themselves.
bool TreeNode::ensureContent()
{
    if (!isValid())
        return false;
    if (!m_content)
        m_content = StringBuffer::createWithGrowBy(120);
    return m_content != nullptr;
}

StringBuffer *TreeNode::getContentSb() { return ensureContent() ? m_content : nullptr; }

void TreeNode::dropContent()
{
    StringBuffer::deleteSb(m_content);
    // The null pointer lets ensureContent make a new buffer later. A pointer obtained earlier from
    // getContentSb must not be used after this.
    m_content = nullptr;
}

bool TreeNode::setContent(const char *text)
{
    if (!isValid())
        return false;
    // Null empties an existing buffer but never creates one, and counts as success.
    if (!text) {
        if (m_content)
            m_content->weakClear();
        return true;
    }
    return ensureContent() && m_content->setString(text);
}

bool TreeNode::setContentBytes(const void *p, uint32_t n)
{
    if (!isValid())
        return false;
    if (!p) {
        // For a null pointer the result says whether there was nothing to clear: true if the node
        // was already empty, false if text was dropped.
        const bool had = m_content && !m_content->isEmpty();
        if (m_content)
            m_content->weakClear();
        return !had;
    }
    if (!ensureContent())
        return false;
    m_content->weakClear();
    // Zero bytes count as success whatever appendN reports, because the clearing above already
    // gave the wanted result. The old text is gone by now, even if the append fails.
    return m_content->appendN(p, n) || n == 0;
}

// An empty DataBuffer may have no data pointer. Passing "" instead keeps it out of the null branch
// of setContentBytes, so setting empty content over existing text still returns true.
bool TreeNode::setContentDb(const DataBuffer &db) { return setContentBytes(db.getData() ? static_cast<const void *>(db.getData()) : "", db.getSize()); }

bool TreeNode::appendContent(const char *text)
{
    if (!isValid())
        return false;
    // Nothing to add is a success and creates no buffer, so a node without content stays that way.
    if (!text || !*text)
        return true;
    return ensureContent() && m_content->append(text);
}

bool TreeNode::appendContentBytes(const void *p, uint32_t n)
{
    if (!isValid())
        return false;
    // A block whose first byte is zero is treated as empty text: nothing is appended and the
    // result is true. appendContentChar and appendContentDb come through here too.
    if (!p || n == 0 || *static_cast<const char *>(p) == 0)
        return true;
    return ensureContent() && m_content->appendN(p, n);
}

bool TreeNode::appendContentChar(char c) { return appendContentBytes(&c, 1); }

bool TreeNode::appendContentInt(int32_t n) { return ensureContent() && m_content->appendInt(n); }

bool TreeNode::appendContentDb(const DataBuffer &db) { return appendContentBytes(db.getData(), db.getSize()); }

bool TreeNode::takeContent(StringBuffer &sb)
{
    if (!isValid())
        return false;
    if (!m_content)
        return true;
    // The text goes after whatever sb already holds. The node keeps its emptied buffer for reuse.
    const bool ok = sb.appendSb(*m_content);
    m_content->secureClear();
    return ok;
}

bool TreeNode::contentEquals(const char *text, bool caseSensitive) const
{
    // A node that never got a buffer equals nothing, not even "", although getContent returns ""
    // for it. The child searches by content compare getContent instead, so there such a node does
    // count as empty.
    if (!isValid() || !m_content)
        return false;
    return caseSensitive ? m_content->equals(text) : m_content->equalsIgnoreCase(text ? text : "");
}

bool TreeNode::contentMatches(const char *pattern, bool caseSensitive) const
{
    return isValid() && m_content && m_content->matchesWildcard(pattern, caseSensitive);
}

// --- Attributes ---

bool TreeNode::ensureAttributes(bool uniqueNames, bool lowerCaseNames)
{
    // The two flags take effect only when the set is created. Once a node has a set, later calls
    // with other flags leave its settings as they are.
    if (m_attrs)
        return true;
    m_attrs = AttributeSet::createNew();
    if (!m_attrs)
        return false;
    m_attrs->setUniqueNames(uniqueNames);
    m_attrs->setLowerCaseNames(lowerCaseNames);
    return true;
}

int32_t TreeNode::getNumAttributes() const { return isValid() && m_attrs ? m_attrs->getCount() : 0; }

bool TreeNode::getAttributeName(int32_t i, StringBuffer &sb) const
{
    // The output is cleared on failure so that a caller reusing one buffer in a loop doesn't see
    // the previous name.
    if (!isValid() || !m_attrs) {
        sb.weakClear();
        return false;
    }
    return m_attrs->getName(i, sb);
}

bool TreeNode::getAttributeValue(int32_t i, StringBuffer &sb) const
{
    if (!isValid() || !m_attrs) {
        sb.weakClear();
        return false;
    }
    return m_attrs->getValue(i, sb);
}

bool TreeNode::getAttributeNameValue(int32_t i, StringBuffer &name, StringBuffer &value) const
{
    if (!isValid() || !m_attrs) {
        name.weakClear();
        value.weakClear();
        return false;
    }
    return m_attrs->getNameValue(i, name, value);
}

bool TreeNode::getAttributeValueByName(const char *name, StringBuffer &sb) const
{
    if (!isValid() || !m_attrs) {
        sb.weakClear();
        return false;
    }
    return m_attrs->getValueByName(name, sb);
}

bool TreeNode::hasAttribute(const char *name) const { return isValid() && m_attrs && m_attrs->hasAttribute(name); }

bool TreeNode::hasAttrWithValue(const char *name, const char *value) const
{
    return isValid() && m_attrs && m_attrs->hasAttrWithValue(name, value);
}

bool TreeNode::hasAttributePair(StringPair &pair) const { return hasAttrWithValue(pair.getKey(), pair.getValue()); }

bool TreeNode::attrMatches(const char *name, bool caseSensitive, const char *valuePattern) const
{
    return isValid() && m_attrs && m_attrs->attrMatches(name, caseSensitive, valuePattern);
}

bool TreeNode::addAttribute(StringBuffer &name, const char *value, uint32_t len, bool uniqueNames, bool lowerCaseNames)
{
    if (!isValid())
        return false;
    // The caller's buffer is changed in place. Cleaning must come before the first-character test
    // because it can expose a digit: "$1st" becomes "1st", then "A1st".
    cleanXmlName(name);
    const char c = name.charAt(0);
    if ((isAsciiDigit(c) || c == '-' || c == '.') && !name.prepend("A"))
        return false;
    if (!ensureAttributes(uniqueNames, lowerCaseNames))
        return false;
    return m_attrs->addSb(name, value, len);
}

bool TreeNode::addAttributeBytes(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen,
                                 bool uniqueNames, bool lowerCaseNames)
{
    if (!name || nameLen == 0)
        return true;
    StringBuffer sb;
    // Works on a copy, since addAttribute rewrites the name it is given.
    return sb.appendN(name, nameLen) && addAttribute(sb, value, valueLen, uniqueNames, lowerCaseNames);
}

bool TreeNode::updateAttribute(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen,
                               bool uniqueNames, bool lowerCaseNames)
{
    // A missing name changes nothing and succeeds on a live node; a dead node gives false.
    if (!isValid() || !name || nameLen == 0)
        return isValid();
    if (!ensureAttributes(uniqueNames, lowerCaseNames))
        return false;
    // removeAll takes a terminated string while the name arrives with a length, hence the copy. It
    // is made before the removal, so running out of memory here leaves the old attribute in place.
    // The name isn't cleaned as in addAttribute.
    StringBuffer sb;
    if (!sb.appendN(name, nameLen))
        return false;
    m_attrs->removeAll(sb.getString());
    return m_attrs->add(sb.getString(), sb.getSize(), value, value ? valueLen : 0);
}

void TreeNode::removeAttribute(const char *name)
{
    if (isValid() && m_attrs)
        m_attrs->removeAll(name);
}

void TreeNode::removeAllAttributes()
{
    if (isValid() && m_attrs)
        m_attrs->clear();
}

bool TreeNode::copyAttributesFrom(const TreeNode &other)
{
    if (!isValid() || !other.isValid())
        return false;
    // The node's own attributes go first, so other must be a different node; copying a node onto
    // itself would leave none.
    removeAllAttributes();
    StringBuffer name, value;
    bool ok = true;
    for (int32_t i = 0; i < other.getNumAttributes(); ++i) {
        other.getAttributeNameValue(i, name, value);
        name.trimWhitespace();
        // Names that are blank after trimming are skipped. The call stands before "&& ok" so that
        // one failure doesn't stop the remaining attributes from being copied.
        if (!name.isEmpty())
            ok = addAttribute(name, value.getString(), value.getSize(), false, false) && ok;
    }
    return ok;
}

// --- Children ---

bool TreeNode::tagMatches(const char *name, bool caseInsensitive) const
{
    return isValid() && tagMatchesRule(getTag(), name, caseInsensitive);
}

TreeNode *TreeNode::findChild(const char *tag, StringPair *pair) const
{
    if (!tag)
        return nullptr;
    const int32_t n = getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        TreeNode *c = getChild(i);
        // The attribute pair is checked only after the tag matches; a null pair means the tag
        // alone decides.
        if (c && tagMatchesRule(c->getTag(), tag, false) && (!pair || c->hasAttributePair(*pair)))
            return c;
    }
    return nullptr;
}

TreeNode *TreeNode::getNthChildWithTag(int32_t n, const char *tag) const
{
    if (!tag || n < 0)
        return nullptr;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i) {
        TreeNode *c = getChild(i);
        // n counts down only on a tag match, because it stands last in the condition. With n = 1
        // and children a, b, a, the first a compares 1 and leaves 0, b is passed over, and the
        // second a compares 0 and is returned.
        if (c && tagMatchesRule(c->getTag(), tag, false) && n-- == 0)
            return c;
    }
    return nullptr;
}

int32_t TreeNode::numChildrenWithTag(const char *tag) const
{
    if (!tag)
        return 0;
    // Uses the same tag rule as getNthChildWithTag, so valid indexes there run from 0 to this
    // count minus 1.
    int32_t k = 0;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i)
        if (const TreeNode *c = getChild(i); c && tagMatchesRule(c->getTag(), tag, false))
            ++k;
    return k;
}

TreeNode *TreeNode::getNthChildWithTagAndContent(int32_t n, const char *tag, const char *content) const
{
    if (!tag || n < 0)
        return nullptr;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i) {
        TreeNode *c = getChild(i);
        // The tag goes through tagEquals, not the rule that gives "*:" its meaning in
        // getNthChildWithTag.
        if (c && c->tagEquals(tag) && compareStrings(c->getContent(), content) == 0 && n-- == 0)
            return c;
    }
    return nullptr;
}

TreeNode *TreeNode::getNthChildWithContent(int32_t n, const char *content) const
{
    if (n < 0)
        return nullptr;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i) {
        TreeNode *c = getChild(i);
        if (c && compareStrings(c->getContent(), content) == 0 && n-- == 0)
            return c;
    }
    return nullptr;
}

TreeNode *TreeNode::findChildWithAttr(const char *tag, const char *attrName, const char *valuePattern) const
{
    if (!tag)
        return nullptr;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i) {
        TreeNode *c = getChild(i);
        if (c && c->tagEquals(tag) && c->attrMatches(attrName, true, valuePattern))
            return c;
    }
    return nullptr;
}

bool TreeNode::renameChildren(const char *oldTag, const char *newTag)
{
    if (!oldTag || !newTag)
        return true;
    bool ok = true;
    const int32_t count = getNumChildren();
    for (int32_t i = 0; i < count; ++i)
        if (TreeNode *c = getChild(i); c && c->tagEquals(oldTag))
            ok = c->setTag(newTag) && ok;
    return ok;
}

TreeNode *TreeNode::findNextRecord(const char *tag, const char *contentPattern)
{
    // The search starts with this node itself. To go on after a hit, call it on the hit's next
    // sibling, or the same record comes back.
    for (TreeNode *r = isValid() ? this : nullptr; r; r = r->getNextSibling()) {
        // Only the first child with the tag is tested. A record whose second such child would
        // match the pattern is passed over.
        const TreeNode *c = r->findChild(tag, nullptr);
        if (c && wildcardMatch(c->getContent(), contentPattern, true))
            return r;
    }
    return nullptr;
}
