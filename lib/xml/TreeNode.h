// One element of an XML document. Every node of a tree points at the same
// TreeInfo, the document record, which owns the whole tree; a node never
// deletes its children. ClsXml handles are counted on the node they stand on
// and on its document, and a document is deleted when its last handle goes.
//
// Every operation first checks the node's magic byte (206 alive, 49 destroyed)
// and quietly does nothing on a dead node. Nothing here logs, and callers hold
// the document lock. Whole-tree walks use explicit lists, never recursion.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "xml/NodeWalk.h"

class AttributeSet;
class ClsXml;
class DataBuffer;
class ExtPtrArray;
class ExtPtrArrayRc;
class LogBase;
class ParseEngine;
class StringPair;
class TreeInfo;
class XString;

class TreeNode : public ZandrelObject {
public:
    static constexpr uint8_t kAlive = 206;
    static constexpr uint8_t kDead = 49;
    static constexpr uint32_t kInlineTag = 15;

    TreeNode();
    ~TreeNode() override;
    TreeNode(const TreeNode &) = delete;
    TreeNode &operator=(const TreeNode &) = delete;

    bool isValid() const { return m_magic == kAlive; }

    // ===== Creation (each null when memory runs out, nothing left behind) =====
    static TreeNode *createNew();
    static TreeNode *createRoot(const char *tag);
    static TreeNode *createRootWithContent(const char *tag, const char *content);
    // With a null parent these make a new root.
    static TreeNode *appendNewChild(TreeNode *parent, const char *tag);
    static TreeNode *appendNewChildWithContent(TreeNode *parent, const char *tag, const char *content);
    static TreeNode *insertNewChildAt(TreeNode *parent, int32_t index, const char *tag, const char *content);
    TreeNode *insertNewChildSorted(const char *tag, const char *content);
    TreeNode *findOrAddChildSorted(const char *tag, StringPair &pair);

    // ===== Structure =====
    // Attaches a free node (no document, no parent); handles come with its subtree.
    bool insertChildAt(int32_t index, TreeNode *child, int32_t handles);
    bool appendChild(TreeNode *child, int32_t handles);
    // Moves the root of another document (whose document pointer the caller cleared) in here.
    bool adoptTreeAt(int32_t index, TreeInfo *otherDoc);
    bool adoptTree(TreeInfo *otherDoc) { return adoptTreeAt(-1, otherDoc); }
    // Cuts the node out into a document of its own. Returns the old document
    // when it survives, null otherwise (also for a node without a parent).
    TreeInfo *detach(bool freeOldWhenUnused);
    void removeChildAt(int32_t index);
    void removeChildrenWithTag(const char *tag);
    void removeChildrenWithContent(const char *content);
    void removeAllChildren();
    bool swapNode(TreeNode &other);
    bool swapTree(TreeNode &other);
    void relinkSiblings();
    void setDocumentForSubtree(TreeInfo *doc);
    bool isAncestorOf(const TreeNode *node) const;
    TreeNode *getParent() const { return isValid() ? m_parent : nullptr; }
    TreeNode *getRoot() const;
    TreeNode *getFirstChild() const { return getChild(0); }
    TreeNode *getLastChild() const { return getChild(getNumChildren() - 1); }
    TreeNode *getChild(int32_t i) const;
    int32_t getNumChildren() const;
    TreeNode *getNextSibling() const { return isValid() ? m_next : nullptr; }
    TreeNode *getPrevSibling() const { return isValid() ? m_prev : nullptr; }
    TreeInfo *getDocument() const { return isValid() ? m_doc : nullptr; }
    // Forgets the document without touching it (before adoption into another tree).
    void clearDocument() { m_doc = nullptr; }

    // ===== Handle counting =====
    bool addHandleRef();
    bool releaseHandleRef();
    int32_t getHandleCount() const { return m_handleCount; }
    int32_t getDocHandleCount() const;
    int32_t subtreeHandleCount() const;
    bool handleCountsConsistent() const;
    int32_t getDocSerial() const;

    // ===== Tag and flags =====
    const char *getTag() const;
    bool setTag(const char *tag);
    bool setTagN(const char *tag, uint32_t n);
    bool tagEquals(const char *name) const;
    bool getCdata() const { return isValid() && m_cdata; }
    void setCdata(bool on)
    {
        if (isValid())
            m_cdata = on;
    }
    void markCdataIfNeeded();
    bool prefixNumericTag();
    // Keeps ASCII letters and digits, ! - . : _ and bytes 0x80 and above.
    static void cleanXmlName(StringBuffer &name);

    // ===== Document settings (on the node's TreeInfo) =====
    void setEncoding(const char *enc);
    void ensureEncoding(const char *enc);
    bool getEncoding(StringBuffer &sb, bool &found) const;
    void setStandalone(const char *value);
    bool getStandalone(StringBuffer &sb, bool &found) const;
    void ensureVersion();
    void setEmitBom(bool on);
    bool getEmitBom() const;
    void setEmitCompact(bool on);
    bool getEmitCompact() const;

    // ===== Content =====
    const char *getContent() const;
    uint32_t getContentLength() const;
    bool hasContent() const { return getContentLength() > 0; }
    int32_t getContentInt() const;
    bool setContent(const char *text);
    bool setContentBytes(const void *p, uint32_t n);
    bool setContentDb(const DataBuffer &db);
    bool appendContent(const char *text);
    bool appendContentBytes(const void *p, uint32_t n);
    bool appendContentChar(char c);
    bool appendContentInt(int32_t n);
    bool appendContentDb(const DataBuffer &db);
    bool ensureContent();
    StringBuffer *getContentSb();
    StringBuffer *contentSbOrNull() const { return isValid() ? m_content : nullptr; }
    bool takeContent(StringBuffer &sb);
    void dropContent();
    bool contentEquals(const char *text, bool caseSensitive) const;
    bool contentMatches(const char *pattern, bool caseSensitive) const;

    // ===== Attributes =====
    AttributeSet *attributes() const { return isValid() ? m_attrs : nullptr; }
    int32_t getNumAttributes() const;
    bool getAttributeName(int32_t i, StringBuffer &sb) const;
    bool getAttributeValue(int32_t i, StringBuffer &sb) const;
    bool getAttributeNameValue(int32_t i, StringBuffer &name, StringBuffer &value) const;
    bool getAttributeValueByName(const char *name, StringBuffer &sb) const;
    bool hasAttribute(const char *name) const;
    bool hasAttrWithValue(const char *name, const char *value) const;
    bool hasAttributePair(StringPair &pair) const;
    bool attrMatches(const char *name, bool caseSensitive, const char *valuePattern) const;
    // Cleans the name (keeps letters, digits, ! - . : _ and bytes >= 0x80; "A" before a leading digit, - or .).
    bool addAttribute(StringBuffer &name, const char *value, uint32_t len, bool uniqueNames, bool lowerCaseNames);
    bool addAttributeBytes(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen,
                           bool uniqueNames, bool lowerCaseNames);
    // Removes every attribute of the name (as passed), then appends it at the end.
    bool updateAttribute(const char *name, uint32_t nameLen, const char *value, uint32_t valueLen, bool uniqueNames,
                         bool lowerCaseNames);
    void removeAttribute(const char *name);
    void removeAllAttributes();
    bool copyAttributesFrom(const TreeNode &other);

    // ===== Children =====
    // "*:name" matches name after any prefix; other tags compare as exact bytes.
    bool tagMatches(const char *name, bool caseInsensitive) const;
    TreeNode *findChild(const char *tag, StringPair *pair) const;
    bool hasChildWithTag(const char *tag) const { return findChild(tag, nullptr) != nullptr; }
    TreeNode *getNthChildWithTag(int32_t n, const char *tag) const;
    int32_t numChildrenWithTag(const char *tag) const;
    TreeNode *getNthChildWithTagAndContent(int32_t n, const char *tag, const char *content) const;
    TreeNode *getNthChildWithContent(int32_t n, const char *content) const;
    bool hasChildWithContent(const char *content) const { return getNthChildWithContent(0, content) != nullptr; }
    bool hasChildWithTagAndContent(const char *tag, const char *content) const
    {
        return getNthChildWithTagAndContent(0, tag, content) != nullptr;
    }
    TreeNode *findChildWithAttr(const char *tag, const char *attrName, const char *valuePattern) const;
    bool renameChildren(const char *oldTag, const char *newTag);
    TreeNode *findNextRecord(const char *tag, const char *contentPattern);

    // ===== Parsing =====
    // Each returns the root of a new document (named "empty" until an element
    // opens; openedElement tells whether one did), or null for no text.
    static TreeNode *parseXml(ParseEngine &cursor, LogBase *log, bool autoTrim, bool uniqueNames,
                              bool lowerCaseNames, bool *openedElement = nullptr);
    static TreeNode *parseXmlSb(const StringBuffer &sb, LogBase *log, bool autoTrim, bool uniqueNames,
                                bool lowerCaseNames, bool *openedElement = nullptr);
    static TreeNode *parseXmlFile(XString &path, LogBase *log, bool autoTrim, bool uniqueNames, bool lowerCaseNames,
                                  bool *openedElement = nullptr);
    static bool loadXmlFileBytes(XString &path, DataBuffer &db, LogBase &log);
    // name=value pairs up to and past the next '>'; with a null set one is made
    // and returned (null when it would hold nothing).
    static AttributeSet *parseAttributeList(ParseEngine &cursor, AttributeSet *set, LogBase *log);
    bool addStylesheetText(const char *text);

    // ===== Serializing =====
    bool emitXml(bool compact, StringBuffer &out, int32_t childIndex, int32_t level, bool omitDeclaration);
    bool emitStartTag(bool compact, StringBuffer &out, int32_t level);
    void emitContent(StringBuffer &out) const;
    void emitEndTag(bool compact, StringBuffer &out, int32_t level) const;

    // ===== Subtree searches (breadth-first, the node itself first) =====
    TreeNode *searchForTag(const TreeNode *after, const char *tag);
    TreeNode *searchForAttribute(const TreeNode *after, const char *tag, const char *attrName, bool caseSensitive,
                                 const char *valuePattern);
    TreeNode *searchForContent(const TreeNode *after, const char *tag, const char *contentPattern);
    TreeNode *searchAllForContent(const TreeNode *after, const char *contentPattern);
    TreeNode *searchForTagAttrContent(const TreeNode *after, const char *tag, const char *attrName,
                                      const char *attrValue, const char *content);
    void getAllContent(StringBuffer &out, char sep);
    void accumulateTagContent(const char *tag, StringBuffer &out, const char *skipTags);
    void accumulateAllContent(StringBuffer &out, const char *skipTags) { accumulateTagContent("*", out, skipTags); }
    bool collectBinaryContent(DataBuffer &db, ExtPtrArray *externals);
    bool isSignatureElement() const;
    void findSignatures(ClsXml &owner, ExtPtrArrayRc &out, LogBase &log);

    // ===== Sorting the children =====
    void sortByTag(bool ascending, bool caseInsensitive);
    void sortByAttribute(const char *attrName, bool ascending, bool caseInsensitive);
    void sortByContent(bool ascending, bool caseInsensitive);
    void sortRecordsByContent(const char *childTag, bool ascending, bool caseInsensitive);
    void sortRecordsByContentInt(const char *childTag, bool ascending);
    void sortRecordsByAttribute(const char *childTag, const char *attrName, bool ascending, bool caseInsensitive);
    void sortByAttributeInt(const char *attrName, bool ascending);

    // Visits the subtree breadth-first, this node first; fn(node) returns a WalkStep.
    template <typename Fn> void walkBreadthFirst(Fn &&fn);

private:
    friend class TreeInfo;
    bool ensureAttributes(bool uniqueNames, bool lowerCaseNames);
    bool ensureChildren();
    void freeHeapTag();
    int32_t indexInParent() const;
    void unlinkFromParent(int32_t index);
    void sortChildren(int mode, const char *attrName, const char *childTag, bool ascending, bool caseInsensitive);
    TreeNode *searchAfter(const TreeNode *after, bool (*test)(const TreeNode &, const void *), const void *ctx);
    static TreeNode *newRootNode(const char *tag, const char *content);

    StringBuffer *m_content = nullptr;
    TreeInfo *m_doc = nullptr;
    union {
        char inl[16];
        char *heap;
    } m_tag;
    uint8_t m_tagInline = 1;
    uint8_t m_cdata = 0;
    int32_t m_handleCount = 0;
    AttributeSet *m_attrs = nullptr;
    ExtPtrArray *m_children = nullptr;
    TreeNode *m_parent = nullptr;
    TreeNode *m_next = nullptr;
    TreeNode *m_prev = nullptr;
    uint8_t m_magic = kAlive;
};

template <typename Fn> void TreeNode::walkBreadthFirst(Fn &&fn)
{
    if (!isValid())
        return;
    NodeList queue;
    queue.push(this);
    while (TreeNode *node = queue.take()) {
        if (!node->isValid())
            continue;
        const WalkStep step = fn(*node);
        if (step == WalkStep::Stop)
            return;
        if (step == WalkStep::SkipChildren)
            continue;
        const int32_t n = node->getNumChildren();
        for (int32_t i = 0; i < n; ++i)
            if (!queue.push(node->getChild(i)))
                return;
    }
}
