// The record of one XML document, shared by all its elements: the document
// lock, the root (which owns the whole tree), the declaration's attributes,
// the stylesheet instructions, the other prolog texts, the output flags, the
// serial number and the count of handles that stand anywhere in the tree.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "xml/AttributeSet.h"

class TreeNode;

class TreeInfo : public ZandrelObject, public ZandrelCritSec {
public:
    TreeInfo();
    // Frees every node of the tree, breadth-first, unless the root is dead.
    ~TreeInfo() override;
    TreeInfo(const TreeInfo &) = delete;
    TreeInfo &operator=(const TreeInfo &) = delete;

    static TreeInfo *createNew();
    static constexpr uint8_t kAlive = 206;
    static constexpr uint8_t kDead = 49;

    bool isValid() const { return m_magic == kAlive; }
    // The serial the next document will take (process-wide, from 100).
    static int32_t peekNextSerial();

    void emitStylesheets(StringBuffer &out) const;

    uint8_t m_magic = kAlive;
    uint8_t m_emitBom = 0;
    uint8_t m_emitCompact = 0;
    TreeNode *m_root = nullptr;
    AttributeSet m_declaration;
    ExtPtrArray m_stylesheets;
    StringBuffer m_processingInstructions;
    StringBuffer m_doctype;
    int32_t m_serial;
    int32_t m_handleCount = 0;

private:
    void freeAllNodes();
};
