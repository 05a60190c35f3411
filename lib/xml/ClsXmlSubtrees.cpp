// Exchanging, moving, inserting, extracting and copying subtrees. Every
// handle keeps standing on its element wherever the element goes, and the
// documents' handle counts move with the elements.
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

// The start of the two-handle methods: both object locks, then this handle's log frame.
class PairFrame {
public:
    // The comma expression clears this handle's log just before the context is opened on it. As
    // m_locks is initialised first, the log is already protected by the object lock at that point.
    PairFrame(ClsXml &self, ClsXml &other, const char *name)
        : m_locks(&self, &other), m_context((self.log().clearLog(), self.log()), name)
    {
        self.logVersion(self.log());
    }

private:
    // Must stay declared before m_context: members are built in this order and destroyed in
    // reverse, so the log context closes while both objects are still locked.
    OrderedLocks m_locks;
    LogContextExitor m_context;
};

} // namespace

// Exchanges tag, content and attributes, while the children of both elements stay where they are.
// The frame is built before the self test, so OrderedLocks must cope with being given one object
// twice.
bool ClsXml::SwapNode(ClsXml &other)
{
    PairFrame frame(*this, other, "SwapNode");
    if (!checkTree(log()) || !other.checkTree(log()))
        return false;
    if (&other == this)
        return true;
    // Both handles may stand in the same document, in which case the two locks passed here are one
    // and the same.
    OrderedLocks docs(docLock(), other.docLock());
    return m_tree->swapNode(*other.m_tree);
}

bool ClsXml::SwapTree(ClsXml &other)
{
    PairFrame frame(*this, other, "SwapTree");
    if (!checkTree(log()) || !other.checkTree(log()))
        return false;
    if (&other == this)
        return true;
    OrderedLocks docs(docLock(), other.docLock());
    // Exchanging children with an ancestor would close a loop: if A holds B, B would receive A's
    // child list and so become its own child. The test runs under the document locks because it
    // climbs parent links.
    if (m_tree->isAncestorOf(other.m_tree) || other.m_tree->isAncestorOf(m_tree))
        return false;
    return m_tree->swapTree(*other.m_tree);
}

// Moves the other handle's element with its subtree under this one. Both handles stay on their
// elements.
bool ClsXml::insertChildTree(int32_t index, ClsXml &tree, LogBase &)
{
    if (&tree == this)
        return false;
    OrderedLocks objects(this, &tree);
    if (!checkTreeQuiet() || !tree.checkTreeQuiet() || m_tree == tree.m_tree)
        return false;
    TreeNode *moved = tree.m_tree;
    // Putting an element below one of its own descendants would create a cycle.
    if (m_tree->getDocument() == moved->getDocument() && moved->isAncestorOf(m_tree))
        return false;
    // Handles inside the moved subtree were counted out by detach, so a count of 0 means nothing
    // stands in the remaining tree and its record can go. A root has no parent, so detach returns
    // null for it.
    if (TreeInfo *old = moved->detach(false); old && old->m_handleCount == 0)
        delete old;
    TreeInfo *treeDoc = moved->getDocument();
    bool ok;
    {
        // The block ends before treeDoc is deleted, because one of these locks is part of that
        // record.
        OrderedLocks docs(docLock(), treeDoc);
        const int32_t n = m_tree->getNumChildren();
        // Indexes outside the range append: with 3 children, -1 and 7 both become 3, while 2 stays
        // 2.
        const int32_t at = index < 0 || index > n ? n : index;
        // insertChildAt refuses a child that still has a document, so the link is cut in both
        // directions first. On failure both are restored below.
        treeDoc->m_root = nullptr;
        moved->clearDocument();
        ok = m_tree->insertChildAt(at, moved, treeDoc->m_handleCount);
        if (ok) {
            treeDoc->m_handleCount = 0;
        } else {
            treeDoc->m_root = moved;
            moved->setDocumentForSubtree(treeDoc);
        }
    }
    // The emptied record goes with its prolog; its elements now live here.
    if (ok)
        delete treeDoc;
    return ok;
}

// The index -1 stands for appending. insertChildTree checks both handles itself, so the frame is
// opened with kNoCheck.
bool ClsXml::AddChildTree(ClsXml &tree)
{
    XmlMethodFrame frame(*this, "AddChildTree", XmlMethodFrame::kNoCheck);
    return insertChildTree(-1, tree, log());
}

bool ClsXml::InsertChildTreeBefore(int32_t index, ClsXml &tree)
{
    XmlMethodFrame frame(*this, "InsertChildTreeBefore", XmlMethodFrame::kNoCheck);
    return insertChildTree(index, tree, log());
}

bool ClsXml::InsertChildTreeAfter(int32_t index, ClsXml &tree)
{
    XmlMethodFrame frame(*this, "InsertChildTreeAfter", XmlMethodFrame::kNoCheck);
    // After child 0 means position 1, and an index of -1 inserts at the front.
    return insertChildTree(index + 1, tree, log());
}

void ClsXml::RemoveFromTree()
{
    // detach takes the document lock itself and the old record may be deleted below, so this frame
    // must not be holding that lock.
    XmlMethodFrame frame(*this, "RemoveFromTree", XmlMethodFrame::kNoDocLock);
    if (!frame.ok())
        return;
    if (TreeInfo *old = m_tree->detach(false); old && old->m_handleCount == 0)
        delete old;
}

ClsXml *ClsXml::ExtractChildByIndex(int32_t index)
{
    XmlMethodFrame frame(*this, "ExtractChildByIndex");
    if (!frame.ok())
        return nullptr;
    TreeNode *child = m_tree->getChild(index);
    if (!child || !child->isValid())
        return nullptr;
    child->detach(false);
    return createHandleOn(child);
}

// Copies tag, content and attributes onto this element and leaves its children alone.
void ClsXml::Copy(ClsXml &other)
{
    PairFrame frame(*this, other, "Copy");
    if (!checkTree(log()) || !other.checkTreeQuiet() || &other == this)
        return;
    OrderedLocks docs(docLock(), other.docLock());
    TreeNode &from = *other.m_tree;
    m_tree->setTag(from.getTag());
    m_tree->setContent(from.getContent());
    m_tree->copyAttributesFrom(from);
}

// Copies no data: this handle simply moves to the element the other one stands on.
void ClsXml::CopyRef(ClsXml &other)
{
    PairFrame frame(*this, other, "CopyRef");
    if (!checkTree(log()) || !other.m_tree || !other.m_tree->isValid())
        return;
    moveTo(other.m_tree);
}
