/*
 * Builds, links and reshapes the elements of XML trees and maintains the data they share through
 * their document record. A new element is completed first and then linked by insertChildAt, which
 * sets the parent, sibling and document pointers together. Cutting an element out gives it a fresh
 * record that becomes the owner of its subtree. Handles are counted on the element and on the
 * document, so operations that move subtrees between documents also move the counts. Whole-subtree
 * walks use an explicit stack instead of recursion.
 */
#include "xml/TreeNode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringPair.h"
#include "xml/AttributeSet.h"
#include "xml/TreeInfo.h"

namespace {

// Bytes a tag or attribute name keeps: ASCII letters and digits, ! - . : _ and 0x80 up.
struct NameChars {
    bool keep[256];
    // The table is built at compile time, which makes the check for each byte a single lookup.
    constexpr NameChars() : keep()
    {
        for (int c = 0; c < 256; ++c)
            keep[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
                      c == '-' || c == '.' || c == ':' || c == '_' || c >= 0x80;
    }
};
constexpr NameChars kNameChars;

// Copies the bytes that names may keep and drops the others: "a b#c" becomes "abc". dst needs room
// for n + 1 bytes, as all n may be kept and a terminator follows.
uint32_t cleanNameInto(char *dst, const char *src, uint32_t n)
{
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (kNameChars.keep[static_cast<unsigned char>(src[i])])
            dst[k++] = src[i];
    dst[k] = 0;
    return k;
}

} // namespace

TreeNode::TreeNode() { m_tag.inl[0] = 0; }

// Frees what the element itself holds, including the array of children but not the children.
// Deleting a whole tree is the work of TreeInfo, which queues the children first.
TreeNode::~TreeNode()
{
    freeHeapTag();
    StringBuffer::deleteSb(m_content);
    m_content = nullptr;
    delete m_attrs;
    m_attrs = nullptr;
    delete m_children;
    m_children = nullptr;
    m_parent = m_next = m_prev = nullptr;
    m_handleCount = 0;
    m_magic = kDead;
}

// --- Creation ---

TreeNode *TreeNode::createNew() { return new (std::nothrow) TreeNode(); }

// Creates an element together with its document, or nothing at all. The two are linked last, so in
// the failure branch the record has no root yet and deleting both does not free the element twice.
TreeNode *TreeNode::newRootNode(const char *tag, const char *content)
{
    TreeNode *node = createNew();
    TreeInfo *doc = node ? TreeInfo::createNew() : nullptr;
    if (!doc || !node->setTag(tag) || (content && !node->setContent(content))) {
        delete node;
        delete doc;
        return nullptr;
    }
    doc->m_root = node;
    node->m_doc = doc;
    return node;
}

TreeNode *TreeNode::createRoot(const char *tag) { return newRootNode(tag, nullptr); }

TreeNode *TreeNode::createRootWithContent(const char *tag, const char *content) { return newRootNode(tag, content); }

TreeNode *TreeNode::appendNewChild(TreeNode *parent, const char *tag)
{
    return insertNewChildAt(parent, -1, tag, nullptr);
}

TreeNode *TreeNode::appendNewChildWithContent(TreeNode *parent, const char *tag, const char *content)
{
    return insertNewChildAt(parent, -1, tag, content);
}

// A null parent starts a new document, and a negative index appends. The child is given its tag
// and content before it is linked, so a failure leaves the parent's child list unchanged.
TreeNode *TreeNode::insertNewChildAt(TreeNode *parent, int32_t index, const char *tag, const char *content)
{
    if (!parent)
        return newRootNode(tag, content);
    if (!parent->isValid())
        return nullptr;
    TreeNode *child = createNew();
    if (!child || !child->setTag(tag) || (content && !child->setContent(content))) {
        delete child;
        return nullptr;
    }
    if (index < 0)
        index = parent->getNumChildren();
    if (!parent->insertChildAt(index, child, 0)) {
        delete child;
        return nullptr;
    }
    return child;
}

// Expects the children to be sorted already and inserts before the first greater one. With tags a,
// c, e a new "c" goes to index 2, after its equal. When content is given it breaks ties, so c/"2"
// is placed before c/"3".
TreeNode *TreeNode::insertNewChildSorted(const char *tag, const char *content)
{
    if (!isValid())
        return nullptr;
    const int32_t n = getNumChildren();
    int32_t at = n;
    for (int32_t i = 0; i < n; ++i) {
        const TreeNode *c = getChild(i);
        if (!c)
            continue;
        const int cmp = compareStrings(c->getTag(), tag);
        if (cmp > 0 || (cmp == 0 && content && compareStrings(c->getContent(), content) > 0)) {
            at = i;
            break;
        }
    }
    return insertNewChildAt(this, at, tag, content);
}

// Returns the child that matches the tag and the attribute pair, or adds one carrying that pair.
// Null means that the new child could not be created.
TreeNode *TreeNode::findOrAddChildSorted(const char *tag, StringPair &pair)
{
    if (TreeNode *found = findChild(tag, &pair))
        return found;
    TreeNode *child = insertNewChildSorted(tag, nullptr);
    if (child)
        child->addAttributeBytes(pair.getKey(), uint32_t(std::strlen(pair.getKey())), pair.getValue(),
                                 uint32_t(std::strlen(pair.getValue())), false, false);
    return child;
}

// --- Structure ---

bool TreeNode::ensureChildren()
{
    // The array is created with the first child, so leaves do without one.
    if (!m_children)
        m_children = ExtPtrArray::createNew();
    return m_children != nullptr;
}

TreeNode *TreeNode::getChild(int32_t i) const
{
    if (!isValid() || !m_children)
        return nullptr;
    return static_cast<TreeNode *>(m_children->elementAt(i));
}

int32_t TreeNode::getNumChildren() const { return isValid() && m_children ? m_children->getSize() : 0; }

TreeNode *TreeNode::getRoot() const
{
    const TreeInfo *doc = getDocument();
    return doc && doc->isValid() ? doc->m_root : nullptr;
}

// Links a free-standing element, which must have neither parent nor document. handles is the
// number of handles in the child's subtree and is added to this document's count. An index outside
// the range is clamped to the nearest end.
bool TreeNode::insertChildAt(int32_t index, TreeNode *child, int32_t handles)
{
    if (!child || child == this || !isValid() || !child->isValid() || child->m_doc || child->m_parent)
        return false;
    if (!ensureChildren())
        return false;
    const int32_t count = m_children->getSize();
    if (index < 0)
        index = 0;
    if (index > count)
        index = count;
    // This is the last step that can fail, and it precedes the pointer changes, so a failure
    // leaves the sibling chain intact.
    if (!m_children->insertAt(index, child))
        return false;
    TreeNode *prev = index > 0 ? getChild(index - 1) : nullptr;
    // count is the size before the insertion. With 3 children and index 1, the former child 1 now
    // sits at index 2 and becomes the next sibling.
    TreeNode *next = index < count ? getChild(index + 1) : nullptr;
    child->m_prev = prev;
    child->m_next = next;
    if (prev)
        prev->m_next = child;
    if (next)
        next->m_prev = child;
    child->m_parent = this;
    if (m_doc && m_doc->isValid())
        m_doc->m_handleCount += handles;
    // A childless element without handles needs just its own pointer set, which spares the walk
    // for the common case of a new leaf.
    if (handles == 0 && child->getNumChildren() == 0)
        child->m_doc = m_doc;
    else
        child->setDocumentForSubtree(m_doc);
    return true;
}

bool TreeNode::appendChild(TreeNode *child, int32_t handles) { return insertChildAt(getNumChildren(), child, handles); }

// Moves another document's root below this element. A missing, empty or identical document counts
// as success with nothing to do. The emptied record is not deleted here and stays the caller's to
// dispose of.
bool TreeNode::adoptTreeAt(int32_t index, TreeInfo *otherDoc)
{
    if (!isValid())
        return false;
    if (!otherDoc || !otherDoc->m_root || otherDoc == m_doc)
        return true;
    TreeNode *root = otherDoc->m_root;
    if (!root->isValid() || root == this)
        return false;
    if (index < 0)
        index = getNumChildren();
    const int32_t handles = otherDoc->m_handleCount;
    // Both links are cut because insertChildAt rejects a child that belongs to a document. They
    // are put back if the insertion fails.
    otherDoc->m_root = nullptr;
    root->m_doc = nullptr;
    if (!insertChildAt(index, root, handles)) {
        otherDoc->m_root = root;
        root->m_doc = otherDoc;
        return false;
    }
    otherDoc->m_handleCount = 0;
    return true;
}

// Searches the parent's array, so the cost grows with the number of siblings. A root gives -1.
int32_t TreeNode::indexInParent() const
{
    if (!m_parent || !m_parent->m_children)
        return -1;
    const ExtPtrArray &siblings = *m_parent->m_children;
    const int32_t n = siblings.getSize();
    for (int32_t i = 0; i < n; ++i)
        if (siblings.elementAt(i) == this)
            return i;
    return -1;
}

// Requires a parent and the element's true index in it. The document pointer is left alone, so the
// caller has to assign a new one.
void TreeNode::unlinkFromParent(int32_t index)
{
    if (m_prev)
        m_prev->m_next = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_parent->m_children->removeAt(index);
    m_prev = m_next = nullptr;
    m_parent = nullptr;
}

// Turns this element into the root of a new document. The return value is the old record, which
// the caller may have to delete if no handle is left in it, or null if there was no parent or the
// record is already gone.
TreeInfo *TreeNode::detach(bool freeOldWhenUnused)
{
    if (!isValid() || !m_parent)
        return nullptr;
    TreeInfo *old = m_doc;
    // Allocated before anything is changed, so running out of memory leaves the element in its
    // place.
    TreeInfo *fresh = TreeInfo::createNew();
    if (!fresh)
        return old;
    {
        // The lock lives in the old record, so this block must end before that record can be
        // deleted below.
        CritSecExitor lock(old && old->isValid() ? static_cast<ZandrelCritSec *>(old) : nullptr);
        const int32_t index = indexInParent();
        if (index < 0) {
            delete fresh;
            return old;
        }
        unlinkFromParent(index);
        // Handles inside the subtree go with it: if the old document counted 5 and 2 stand in
        // here, the new one starts at 2 and the old one keeps 3.
        const int32_t b = subtreeHandleCount();
        fresh->m_root = this;
        fresh->m_handleCount = b;
        setDocumentForSubtree(fresh);
        if (old && old->isValid())
            old->m_handleCount = old->m_handleCount > b ? old->m_handleCount - b : 0;
    }
    if (!old || !old->isValid())
        return nullptr;
    if (freeOldWhenUnused && old->m_handleCount == 0) {
        delete old;
        return nullptr;
    }
    return old;
}

void TreeNode::removeChildAt(int32_t index)
{
    TreeNode *child = getChild(index);
    if (!child)
        return;
    // The parent's document stays: the caller works on it (and through a handle holds it).
    child->detach(false);
    // After the cut this is the child's own new record, and deleting it frees the subtree unless a
    // handle still stands there. If the detach did not happen, it is still the parent's record,
    // whose root is not the child, so it is kept.
    TreeInfo *doc = child->m_doc;
    if (doc && doc->m_handleCount == 0 && doc->m_root == child)
        delete doc;
}

void TreeNode::removeChildrenWithTag(const char *tag)
{
    while (TreeNode *child = getNthChildWithTag(0, tag)) {
        const int32_t before = getNumChildren();
        removeChildAt(child->indexInParent());
        // If the number of children did not drop, the same child would be found again and the loop
        // would not end.
        if (getNumChildren() == before)
            return;
    }
}

void TreeNode::removeChildrenWithContent(const char *content)
{
    while (TreeNode *child = getNthChildWithContent(0, content)) {
        const int32_t before = getNumChildren();
        removeChildAt(child->indexInParent());
        if (getNumChildren() == before)
            return;
    }
}

void TreeNode::removeAllChildren()
{
    // Working from the end keeps the remaining indexes valid, and the fixed count ends the loop
    // even if a removal fails.
    for (int32_t n = getNumChildren(); n > 0; --n)
        removeChildAt(n - 1);
}

// Exchanges what the elements carry, not the elements themselves, so handles, children and
// positions stay put.
bool TreeNode::swapNode(TreeNode &other)
{
    if (!isValid() || !other.isValid())
        return false;
    if (&other == this)
        return true;
    // The own tag has to be copied first, since the setTag that follows overwrites its storage.
    StringBuffer saved;
    if (!saved.append(getTag()) || !setTag(other.getTag()) || !other.setTag(saved.getString()))
        return false;
    StringBuffer *mine = m_content;
    m_content = other.m_content;
    other.m_content = mine;
    if (m_content && m_content->isEmpty())
        dropContent();
    if (other.m_content && other.m_content->isEmpty())
        other.dropContent();
    AttributeSet *attrs = m_attrs;
    m_attrs = other.m_attrs;
    other.m_attrs = attrs;
    return true;
}

// Exchanges everything below and on the two elements while both keep their places. Neither may be
// an ancestor of the other, which the caller has to check.
bool TreeNode::swapTree(TreeNode &other)
{
    if (!isValid() || !other.isValid() || &other == this)
        return false;
    swapNode(other);
    ExtPtrArray *mine = m_children;
    m_children = other.m_children;
    other.m_children = mine;
    // b counts the handles that arrive under this element and a those that arrive under other.
    // With a = 3 and b = 1, this document changes by -2 and the other by +2.
    int32_t a = 0, b = 0;
    for (int32_t i = 0; i < getNumChildren(); ++i)
        if (TreeNode *c = getChild(i)) {
            c->m_parent = this;
            b += c->subtreeHandleCount();
        }
    for (int32_t i = 0; i < other.getNumChildren(); ++i)
        if (TreeNode *c = other.getChild(i)) {
            c->m_parent = &other;
            a += c->subtreeHandleCount();
        }
    for (int32_t i = 0; i < getNumChildren(); ++i)
        if (TreeNode *c = getChild(i))
            c->setDocumentForSubtree(m_doc);
    for (int32_t i = 0; i < other.getNumChildren(); ++i)
        if (TreeNode *c = other.getChild(i))
            c->setDocumentForSubtree(other.m_doc);
    // Within a single document the handles merely change places, so its total stays the same.
    if (m_doc != other.m_doc) {
        if (other.m_doc && other.m_doc->isValid())
            other.m_doc->m_handleCount += a - b;
        if (m_doc && m_doc->isValid())
            m_doc->m_handleCount += b - a;
    }
    return true;
}

// Rebuilds the sibling pointers from the child array, whose order is the authority. Empty slots
// are skipped, so their neighbours are linked to each other.
void TreeNode::relinkSiblings()
{
    const int32_t n = getNumChildren();
    TreeNode *prev = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        TreeNode *c = getChild(i);
        if (!c)
            continue;
        c->m_prev = prev;
        c->m_next = nullptr;
        if (prev)
            prev->m_next = c;
        prev = c;
    }
}

// Changes the document pointers alone. Handle counts and the records' root pointers are the
// caller's to adjust.
void TreeNode::setDocumentForSubtree(TreeInfo *doc)
{
    if (!isValid())
        return;
    NodeList stack;
    stack.push(this);
    while (TreeNode *node = stack.pop()) {
        node->m_doc = doc;
        const int32_t n = node->getNumChildren();
        for (int32_t i = 0; i < n; ++i)
            if (TreeNode *c = node->getChild(i))
                stack.push(c);
    }
}

// An element does not count as its own ancestor. The walk climbs from node, so its cost depends on
// depth and not on the size of the tree.
bool TreeNode::isAncestorOf(const TreeNode *node) const
{
    if (!isValid() || !node || node == this)
        return false;
    for (const TreeNode *p = node->getParent(); p; p = p->getParent())
        if (p == this)
            return true;
    return false;
}

// --- Handle counting ---

bool TreeNode::addHandleRef()
{
    if (!isValid())
        return false;
    // The element's count rises before the document is checked, so false from a live element
    // without a valid document still means the handle was counted here.
    ++m_handleCount;
    if (!m_doc || !m_doc->isValid())
        return false;
    ++m_doc->m_handleCount;
    return true;
}

// Lowers the two counts independently and lets neither fall below zero. False tells that at least
// one had nothing to take back.
bool TreeNode::releaseHandleRef()
{
    if (!isValid())
        return false;
    bool ok = true;
    if (m_doc && m_doc->isValid() && m_doc->m_handleCount >= 1)
        --m_doc->m_handleCount;
    else
        ok = false;
    if (m_handleCount > 0)
        --m_handleCount;
    else
        ok = false;
    return ok;
}

int32_t TreeNode::getDocHandleCount() const
{
    const TreeInfo *doc = getDocument();
    return doc && doc->isValid() ? doc->m_handleCount : 0;
}

int32_t TreeNode::subtreeHandleCount() const
{
    if (!isValid())
        return 0;
    int32_t sum = 0;
    NodeList stack;
    // The work list stores non-const pointers, hence the cast; the walk itself changes no element.
    stack.push(const_cast<TreeNode *>(this));
    while (TreeNode *node = stack.pop()) {
        sum += node->m_handleCount;
        const int32_t n = node->getNumChildren();
        for (int32_t i = 0; i < n; ++i)
            if (TreeNode *c = node->getChild(i))
                stack.push(c);
    }
    return sum;
}

// Checks the rule the moving operations keep: a document's count equals the sum of the counts of
// its elements.
bool TreeNode::handleCountsConsistent() const
{
    const TreeNode *root = getRoot();
    return root && root->subtreeHandleCount() == getDocHandleCount();
}

// Serials start at 100, so 0 clearly means no document.
int32_t TreeNode::getDocSerial() const
{
    const TreeInfo *doc = getDocument();
    return doc && doc->isValid() ? doc->m_serial : 0;
}

// --- Tag ---

void TreeNode::cleanXmlName(StringBuffer &name)
{
    const char *s = name.getString();
    const uint32_t n = name.getSize();
    // Scans for the first byte to be dropped, so a name that needs no change is left without
    // building a copy.
    uint32_t i = 0;
    while (i < n && kNameChars.keep[static_cast<unsigned char>(s[i])])
        ++i;
    if (i == n)
        return;
    StringBuffer clean;
    for (uint32_t k = 0; k < n; ++k)
        if (kNameChars.keep[static_cast<unsigned char>(s[k])])
            clean.appendChar(s[k]);
    name.setSb(clean);
}

// m_tagInline tells which form m_tag currently holds. Afterwards the tag is an empty inline
// string.
void TreeNode::freeHeapTag()
{
    if (!m_tagInline) {
        std::free(m_tag.heap);
        m_tag.inl[0] = 0;
        m_tagInline = 1;
    }
}

const char *TreeNode::getTag() const
{
    if (!isValid())
        return "";
    return m_tagInline ? m_tag.inl : m_tag.heap;
}

bool TreeNode::setTag(const char *tag) { return setTagN(tag, tag ? uint32_t(std::strlen(tag)) : 0); }

// The choice of storage goes by the length before cleaning, so a long name that shrinks still
// lives on the heap. A null tag becomes an empty one.
bool TreeNode::setTagN(const char *tag, uint32_t n)
{
    if (!isValid())
        return false;
    if (!tag)
        n = 0;
    if (n <= kInlineTag) {
        char buf[16];
        // The new name is finished in a separate buffer before the old one is released, so the
        // argument may point at this element's own tag.
        cleanNameInto(buf, tag ? tag : "", n);
        freeHeapTag();
        std::memcpy(m_tag.inl, buf, sizeof buf);
        return true;
    }
    char *heap = static_cast<char *>(std::malloc(n + 1));
    if (!heap)
        return false;
    cleanNameInto(heap, tag, n);
    freeHeapTag();
    m_tag.heap = heap;
    m_tagInline = 0;
    return true;
}

bool TreeNode::tagEquals(const char *name) const
{
    if (!isValid() || !name)
        return false;
    const char *tag = getTag();
    // Comparing the first bytes settles most mismatches without calling strcmp.
    return tag[0] == name[0] && std::strcmp(tag, name) == 0;
}

// Turns the flag on when the content has such a character but does not turn it off again.
void TreeNode::markCdataIfNeeded()
{
    if (isValid() && m_content && m_content->containsAnyOf("<>\""))
        m_cdata = 1;
}

// XML names may not begin with a digit, dot or hyphen, so "1abc" becomes "A1abc". Other tags are
// left as they are and count as success.
bool TreeNode::prefixNumericTag()
{
    const char c = getTag()[0];
    if (!isAsciiDigit(c) && c != '.' && c != '-')
        return true;
    StringBuffer sb("A");
    return sb.append(getTag()) && setTag(sb.getString());
}

// --- Document settings ---

void TreeNode::ensureVersion()
{
    TreeInfo *doc = getDocument();
    if (doc && doc->isValid() && !doc->m_declaration.hasAttribute("version"))
        doc->m_declaration.add("version", 7, "1.0", 3);
}

void TreeNode::setEncoding(const char *enc)
{
    TreeInfo *doc = getDocument();
    if (!doc || !doc->isValid())
        return;
    // Adding a missing version before the encoding matters because an XML declaration must list
    // version first.
    ensureVersion();
    // Removing earlier entries keeps a single encoding in the declaration. With a null argument
    // the removal is all that happens.
    doc->m_declaration.removeAll("encoding");
    if (enc)
        doc->m_declaration.add("encoding", 8, enc, uint32_t(std::strlen(enc)));
}

// Leaves an encoding that is already declared unchanged, whatever its value.
void TreeNode::ensureEncoding(const char *enc)
{
    const TreeInfo *doc = getDocument();
    if (doc && doc->isValid() && !doc->m_declaration.hasAttribute("encoding"))
        setEncoding(enc);
}

bool TreeNode::getEncoding(StringBuffer &sb, bool &found) const
{
    const TreeInfo *doc = getDocument();
    found = doc && doc->isValid() && doc->m_declaration.getValueByName("encoding", sb);
    return found;
}

void TreeNode::setStandalone(const char *value)
{
    TreeInfo *doc = getDocument();
    if (!doc || !doc->isValid())
        return;
    ensureVersion();
    // Works like setEncoding: the old value is replaced, and null takes the attribute out of the
    // declaration.
    doc->m_declaration.removeAll("standalone");
    if (value)
        doc->m_declaration.add("standalone", 10, value, uint32_t(std::strlen(value)));
}

bool TreeNode::getStandalone(StringBuffer &sb, bool &found) const
{
    const TreeInfo *doc = getDocument();
    found = doc && doc->isValid() && doc->m_declaration.getValueByName("standalone", sb);
    return found;
}

// The flag sits in the document record, so setting it through one element affects the whole
// document.
void TreeNode::setEmitBom(bool on)
{
    if (TreeInfo *doc = getDocument(); doc && doc->isValid())
        doc->m_emitBom = on;
}

bool TreeNode::getEmitBom() const
{
    const TreeInfo *doc = getDocument();
    return doc && doc->isValid() && doc->m_emitBom;
}

void TreeNode::setEmitCompact(bool on)
{
    if (TreeInfo *doc = getDocument(); doc && doc->isValid())
        doc->m_emitCompact = on;
}

// An element without a valid document reports false, the same as a flag that was not set.
bool TreeNode::getEmitCompact() const
{
    const TreeInfo *doc = getDocument();
    return doc && doc->isValid() && doc->m_emitCompact;
}
