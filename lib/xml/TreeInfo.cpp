/*
 * Creates and destroys document records and writes out their stylesheet instructions. Each record
 * takes a serial from a process-wide atomic counter. Destroying a record deletes the tree still
 * hanging from m_root, so code that moves a tree elsewhere must clear m_root first.
 */
#include "xml/TreeInfo.h"

#include <atomic>
#include <new>

#include "xml/TreeNode.h"

namespace {

std::atomic<int32_t> g_nextSerial{100};

} // namespace

TreeInfo::TreeInfo() : m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed))
{
    m_stylesheets.setOwnsItems(true);
}

TreeInfo::~TreeInfo()
{
    freeAllNodes();
    m_magic = kDead;
    m_root = nullptr;
}

TreeInfo *TreeInfo::createNew() { return new (std::nothrow) TreeInfo(); }

int32_t TreeInfo::peekNextSerial() { return g_nextSerial.load(std::memory_order_relaxed); }

void TreeInfo::freeAllNodes()
{
    if (!m_root || !m_root->isValid())
        return;
    NodeList queue;
    queue.push(m_root);
    while (TreeNode *node = queue.take()) {
        if (!node->isValid())
            continue;
        const int32_t n = node->getNumChildren();
        // Children are queued before their parent is deleted, because the parent's destructor
        // frees the array that lists them.
        for (int32_t i = 0; i < n; ++i)
            queue.push(node->getChild(i));
        delete node;
    }
}

void TreeInfo::emitStylesheets(StringBuffer &out) const
{
    for (int32_t i = 0; i < m_stylesheets.getSize(); ++i) {
        const auto *set = static_cast<const AttributeSet *>(m_stylesheets.elementAt(i));
        if (!set)
            continue;
        out.append("<?xml-stylesheet");
        set->emit(out);
        out.append(" ?>\r\n");
    }
}
