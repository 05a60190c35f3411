// The work lists behind every whole-tree walk of the XML subsystem: a FIFO for
// the breadth-first walks and a stack for the depth-first ones, so that no
// walk recurses and a deep tree cannot exhaust the call stack.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

class TreeNode;

class NodeList {
public:
    NodeList() = default;
    ~NodeList() { std::free(m_items); }
    NodeList(const NodeList &) = delete;
    NodeList &operator=(const NodeList &) = delete;

    bool push(TreeNode *node)
    {
        if (m_count == m_capacity && !grow())
            return false;
        m_items[m_count++] = node;
        return true;
    }
    bool empty() const { return m_head == m_count; }
    // Stack use: the most recent item.
    TreeNode *pop() { return m_count > m_head ? m_items[--m_count] : nullptr; }
    // Queue use: the oldest item.
    TreeNode *take()
    {
        if (m_head == m_count)
            return nullptr;
        TreeNode *node = m_items[m_head++];
        if (m_head == m_count)
            m_head = m_count = 0;
        return node;
    }

private:
    bool grow()
    {
        if (m_head > 0) {
            std::memmove(m_items, m_items + m_head, sizeof(TreeNode *) * (m_count - m_head));
            m_count -= m_head;
            m_head = 0;
            if (m_count < m_capacity)
                return true;
        }
        const uint32_t cap = m_capacity ? m_capacity * 2 : 64;
        void *p = std::realloc(m_items, sizeof(TreeNode *) * cap);
        if (!p)
            return false;
        m_items = static_cast<TreeNode **>(p);
        m_capacity = cap;
        return true;
    }

    TreeNode **m_items = nullptr;
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// What a breadth-first visitor asks for after seeing a node.
enum class WalkStep { Descend, SkipChildren, Stop };
