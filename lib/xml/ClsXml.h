// The XML element handle: stands on one element of a document tree, shared
// with any number of other handles, and works relative to it. The document
// lives while some handle stands anywhere in it.
//
// Public methods (UpperCamelCase) run a light frame: object lock, log cleared,
// a context named as the method, "ZandrelVersion", then the tree check.
// Internal operations (lowerCamelCase) are quiet and log only into a log they
// are given. Locks: this handle's object lock, then its document's lock; two
// handles lock their objects, then their documents, each pair in address order.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"

class ClsStringBuilder;
class DataBuffer;
class ExtPtrArray;
class ExtPtrArrayRc;
class LogBase;
class TreeInfo;
class TreeNode;
class XString;
class ZandrelCritSec;

class ClsXml : public ClsBase {
public:
    static constexpr int32_t kClassId = 25;
    static constexpr uint32_t kHandleTag = 0x11BBDCE9;

    ClsXml();
    // Stands on the source's element (a new "unnamed" document when that is not valid).
    ClsXml(const ClsXml &source);
    ClsXml &operator=(const ClsXml &) = delete;
    ~ClsXml() override;
    // A handle on a new "unnamed" document, with one reference; null when memory runs out.
    static ClsXml *create();
    // A new handle on node (on a new "unnamed" document for a null or dead node).
    ClsXml *createHandleOn(TreeNode *node);

    // ===== Lifetime and checks =====
    void releaseTree();
    // Takes over the other handle's element (the reference moves with it).
    bool takeTree(ClsXml &other);
    bool checkTree(LogBase &log);
    bool checkTreeQuiet();
    // Debug check: the document's handle count equals the sum over its elements.
    bool handleCountsConsistent();
    TreeNode *treeNode() const { return m_tree; }

    // ===== Properties =====
    bool get_IncludeDeclaration() const { return m_includeDeclaration; }
    void put_IncludeDeclaration(bool on);
    int32_t get_I();
    void put_I(int32_t v);
    int32_t get_J();
    void put_J(int32_t v);
    int32_t get_K();
    void put_K(int32_t v);
    bool get_Encoding(XString &out);
    bool setEncoding(const char *enc);

    // ===== Text output, loading and saving =====
    bool GetXml(XString &out);
    bool GetXmlSb(ClsStringBuilder &sb);
    bool toString(XString &out) override;
    bool getXml(bool compact, StringBuffer &out, LogBase &log);
    bool getXmlNoDeclaration(StringBuffer &out);
    bool LoadXml(XString &xml);
    bool LoadXml2(XString &xml, bool autoTrim);
    bool LoadSb(ClsStringBuilder &sb, bool autoTrim);
    bool LoadXmlFile(XString &path);
    bool LoadXmlFile2(XString &path, bool autoTrim);
    // Text only: a text that opens no element is refused (false), the tree kept.
    bool loadXml(const StringBuffer &xml, bool autoTrim, LogBase &log);
    bool loadXmlFile(XString &path, bool autoTrim, LogBase &log);
    bool SaveXml(XString &path);
    bool saveXml(XString &path, LogBase &log);
    bool Clear();

    // ===== Path language =====
    TreeNode *navigatePath(const char *path, bool finalCommand, bool create, StringBuffer &command, LogBase &log);
    bool zandrelPath(const char *path, XString &out, LogBase &log);
    bool ZandrelPath(XString &path, XString &out);

    // ===== Child, content and attribute queries =====
    ClsXml *GetChildWithTag(XString &tagPath);
    ClsXml *FindChild(XString &tagPath);
    bool FindChild2(XString &tagPath);
    ClsXml *GetChildWithContent(XString &content);
    ClsXml *GetChildWithAttr(XString &tagPath, XString &attrName, XString &valuePattern);
    ClsXml *GetNthChildWithTag(XString &tagPath, int32_t n);
    bool GetNthChildWithTag2(XString &tag, int32_t n);
    int32_t NumChildrenHavingTag(XString &tagPath);
    bool HasChildWithTag(XString &tagPath);
    ClsXml *ExtractChildByName(XString &tagPath, XString &attrName, XString &attrValue);
    bool TagContent(XString &tag, XString &out);
    bool GetChildContent(XString &path, XString &out);
    bool GetAttrValue(XString &name, XString &out);
    bool GetAttributeValue(int32_t index, XString &out);
    bool GetAttributeName(int32_t index, XString &out);
    int32_t GetAttrValueInt(XString &name);
    int32_t GetAttributeValueInt(int32_t index);
    bool TagEquals(XString &tag);
    ClsXml *NewChild(XString &tag, XString &content);
    bool NewChild2(XString &tag, XString &content);

    ClsXml *getChildWithTag(const char *tagPath);
    bool hasChildWithTag(const char *tag);
    bool getChildContent(const char *path, StringBuffer &out);
    const char *peekChildContent(const char *tag);
    int32_t getChildContentInt(const char *tag);
    int32_t getChildIntValue(const char *path);
    bool getChildBoolValue(const char *path);
    bool updateChildContent(const char *path, const char *text);
    bool updateChildContentInt(const char *path, int32_t value);
    bool updateChildContentBool(const char *path, bool value);
    bool newChild2(const char *tag, const char *content);
    TreeNode *appendNewChild(const char *tag, const char *content, LogBase &log);
    bool setTag(const char *tag);
    bool getTag(StringBuffer &out);
    bool getTag(XString &out);
    const char *peekTag();
    bool getTagPrefix(StringBuffer &out);
    bool tagEquals(const char *text);
    bool tagEqualsNoCase(const char *text);
    bool tagMatches(const char *text, bool ignoreCase);
    bool contentEquals(const char *text);
    const char *getContentPtr();
    bool getContentSb(StringBuffer &out);
    bool getContent(XString &out);
    int32_t getContentInt();
    int32_t getContentLength();
    bool setContent(const char *text);
    bool setContentInt(int32_t value);
    int32_t getAttrValueInt(const char *name);
    int32_t getNumAttributes();
    int32_t getNumChildren();
    bool getCdata();
    bool setCdata(bool on);

    // ===== Subtree searches =====
    ClsXml *SearchForTag(ClsXml *after, XString &tag);
    bool SearchForTag2(ClsXml *after, XString &tag);
    ClsXml *SearchForContent(ClsXml *after, XString &tag, XString &pattern);
    bool SearchForContent2(ClsXml *after, XString &tag, XString &pattern);
    ClsXml *SearchAllForContent(ClsXml *after, XString &pattern);
    bool SearchAllForContent2(ClsXml *after, XString &pattern);
    ClsXml *SearchForAttribute(ClsXml *after, XString &tag, XString &attrName, XString &pattern);
    bool SearchForAttribute2(ClsXml *after, XString &tag, XString &attrName, XString &pattern);
    void CopyRef(ClsXml &other);
    TreeNode *searchForTag(ClsXml *after, const char *tag);
    TreeNode *searchForAttribute(ClsXml *after, const char *tag, const char *attrName, const char *pattern);
    bool findSignatuers(ExtPtrArrayRc &out, LogBase &log);

    // ===== Content and child editing =====
    bool AppendToContent(XString &text);
    bool AddToContent(int32_t n);
    bool AddToChildContent(XString &tag, int32_t n);
    bool NewChildInt2(XString &tag, int32_t n);
    ClsXml *NewChildBefore(int32_t index, XString &tag, XString &content);
    ClsXml *NewChildAfter(int32_t index, XString &tag, XString &content);
    void RemoveChild(XString &tagPath);
    void RemoveChildByIndex(int32_t index);
    void RemoveChildWithContent(XString &content);
    void RemoveAllChildren();
    ClsXml *FindOrAddNewChild(XString &path);
    ClsXml *newChild(const char *tag, const char *content, LogBase *log);
    ClsXml *newChildAt(int32_t index, const char *tag, const char *content);
    void removeChild(const char *tag);
    void removeAllChildren();
    bool transferChildContent(const char *tag, StringBuffer &out);
    bool newChildBase64(const char *tag, const DataBuffer &bytes);
    bool newChildQp(const char *tag, const StringBuffer &bytes);
    bool newChildInt(const char *tag, int32_t value);
    bool newChildBool(const char *tag, bool value);
    bool getChildBase64Decoded(const char *path, DataBuffer &out);
    bool getChildQpDecoded(const char *path, StringBuffer &out);
    bool getChildInt(const char *tag, int32_t &out);
    bool getChildBool(const char *path, bool &out);

    // ===== Attribute editing and tests =====
    bool AddAttribute(XString &name, XString &value);
    bool AddAttributeInt(XString &name, int32_t value);
    bool AddOrUpdateAttribute(XString &name, XString &value);
    bool AddOrUpdateAttributeInt(XString &name, int32_t value);
    bool UpdateAttribute(XString &name, XString &value);
    bool UpdateAttributeInt(XString &name, int32_t value);
    bool AddToAttribute(XString &name, int32_t n);
    bool RemoveAttribute(XString &name);
    bool RemoveAllAttributes();
    bool HasAttribute(XString &name);
    bool HasAttrWithValue(XString &name, XString &value);
    bool GetChildAttributeByIndex(int32_t childIndex, int32_t attrIndex, StringBuffer &out);
    bool addAttribute(const char *name, const char *value);
    bool addAttributeInt(const char *name, int32_t value);
    bool updateAttribute(const char *name, const char *value, LogBase &log);
    bool updateAttributeInt(const char *name, int32_t value, LogBase &log);
    bool removeAttribute(const char *name);
    bool hasAttrWithValue(const char *name, const char *value);
    bool getAttributeNameAt(int32_t index, StringBuffer &out);
    bool getAttributeValueAt(int32_t index, StringBuffer &out);
    bool getAttrValue(const char *name, StringBuffer &out);
    bool getChildAttrValue(const char *tag, const char *name, StringBuffer &out);
    bool getChildAttrValueAt(const char *tag, int32_t index, StringBuffer &out);

    // ===== Moving, copying and removing subtrees =====
    bool SwapNode(ClsXml &other);
    bool SwapTree(ClsXml &other);
    bool AddChildTree(ClsXml &tree);
    bool InsertChildTreeBefore(int32_t index, ClsXml &tree);
    bool InsertChildTreeAfter(int32_t index, ClsXml &tree);
    bool insertChildTree(int32_t index, ClsXml &tree, LogBase &log);
    void RemoveFromTree();
    ClsXml *ExtractChildByIndex(int32_t index);
    void Copy(ClsXml &other);

    // ===== Navigation =====
    bool GetChild2(int32_t index);
    ClsXml *GetChild(int32_t index);
    bool FirstChild2();
    ClsXml *FirstChild();
    bool LastChild2();
    ClsXml *LastChild();
    bool NextSibling2();
    ClsXml *NextSibling();
    bool PreviousSibling2();
    ClsXml *PreviousSibling();
    bool GetParent2();
    ClsXml *GetParent();
    void GetRoot2();
    ClsXml *GetRoot();
    ClsXml *GetSelf();
    bool moveToChild(int32_t index);
    ClsXml *getChild(int32_t index);
    bool moveToParent();
    bool GetChildTag(int32_t index, XString &out);
    bool GetChildTagByIndex(int32_t index, XString &out);
    bool GetChildContent(int32_t index, XString &out);
    bool GetChildContentByIndex(int32_t index, XString &out);
    ClsXml *GetChildExact(XString &tag, XString &content);
    bool HasChildWithContent(XString &content);
    const char *getChildTagAt(int32_t index);
    const char *getChildContentAt(int32_t index);
    ClsXml *getChildWithContent(const char *content);

    // ===== Tag paths, path updates and record search =====
    TreeNode *resolveTagPath(StringBuffer &path, LogBase &log);
    TreeNode *splitTagPath(TreeNode *start, StringBuffer &path, StringBuffer &lastTag, LogBase &log);
    ClsXml *findChild(const char *tagPath);
    bool moveToChildWithTag(const char *tagPath);
    int32_t numChildrenHavingTag(const char *tagPath);
    ClsXml *getNthChildWithTag(const char *tagPath, int32_t n, LogBase &log);
    ClsXml *getChildWithAttr(const char *tagPath, const char *attrName, const char *pattern);
    bool childContentEquals(const char *tag, const char *text);
    bool UpdateAt(XString &path, bool create, XString &content);
    bool UpdateAttrAt(XString &path, bool create, XString &name, XString &value);
    int32_t NumChildrenAt(XString &path);
    void UpdateChildContent(XString &path, XString &content);
    void UpdateChildContentInt(XString &path, int32_t value);
    int32_t GetChildIntValue(XString &path);
    bool GetChildBoolValue(XString &path);
    bool HasChildWithTagAndContent(XString &tagPath, XString &content);
    bool ContentMatches(XString &pattern, bool caseSensitive);
    bool ChildContentMatches(XString &tagPath, XString &pattern, bool caseSensitive);
    ClsXml *FindNextRecord(XString &tagPath, XString &pattern);

    // ===== Subtree content gathering =====
    bool AccumulateTagContent(XString &tag, XString &skipList, XString &out);
    void accumulateTagContent(const char *tag, const char *skipList, StringBuffer &out);
    void accumulateAllContent(StringBuffer &out, const char *skipList);
    void GetAllContent(StringBuffer &out, char separator);
    bool collectBinaryContent(DataBuffer &out, ExtPtrArray *parts);

    // ===== Encoded, encrypted and binary content =====
    // Binary content is base64 (76-character CR LF lines) of the optionally
    // AES-128-CBC encrypted (zero IV, key MD5 of the password, PKCS#7 padding)
    // of the optionally raw-deflated bytes; the reader passes the same flags.
    bool QEncodeContent(XString &charset, DataBuffer &bytes);
    bool BEncodeContent(XString &charset, DataBuffer &bytes);
    bool DecodeEntities(XString &text, XString &out);
    bool DecodeContent(DataBuffer &out);
    bool EncryptContent(XString &password);
    // False for content that is not base64, a wrong password (bad padding) or a failed decryption.
    bool DecryptContent(XString &password);
    bool SetBinaryContent(DataBuffer &bytes, bool compress, bool encrypt, XString &password);
    bool SetBinaryContent2(DataBuffer &bytes, bool compress, bool encrypt, XString &password);
    bool SetBinaryContentFromFile(XString &path, bool compress, bool encrypt, XString &password);
    // False also when the decryption or the inflate fails.
    bool GetBinaryContent(bool decompress, bool decrypt, XString &password, DataBuffer &out);
    bool SaveBinaryContent(XString &path, bool decompress, bool decrypt, XString &password);
    bool setBinaryContent(const DataBuffer &bytes, bool compress, bool encrypt, const char *password, LogBase &log);
    bool getBinaryContent(bool decompress, bool decrypt, const char *password, DataBuffer &out, LogBase &log);

    // ===== Document prologue and output settings =====
    void AddStyleSheet(XString &text);
    void get_DocType(XString &out);
    void put_DocType(XString &text);
    bool get_Standalone();
    void put_Standalone(bool on);
    void put_Encoding(XString &text);
    bool get_WriteBom();
    void put_WriteBom(bool on);
    bool get_CompactOutput();
    void put_CompactOutput(bool on);
    int32_t getDocumentSerial();

private:
    friend class XmlMethodFrame;
    friend class XmlQuietFrame;
    explicit ClsXml(bool withTree);

    // The current document as its lock (TreeInfo), null without a valid one.
    ZandrelCritSec *docLock() const;
    // Puts the handle on node: the new reference first, then the old one released.
    bool moveTo(TreeNode *node);
    // A new handle on node, or null for a null or dead node.
    ClsXml *handleOrNull(TreeNode *node);
    bool replaceWithNewRoot(const char *tag);
    bool adoptParsedRoot(TreeNode *root);
    bool loggedFileLoad(XString &path, bool autoTrim);
    // Applies one step of a path; null when it fails.
    TreeNode *pathStep(TreeNode *node, const char *seg, uint32_t len, bool create, LogBase &log);
    // resolveTagPath on a caller's path, surrounding whitespace ignored.
    TreeNode *resolveTrimmedTagPath(const char *tagPath, LogBase &log);
    // The element a path update writes to; a path that leads nowhere fails the method.
    TreeNode *pathUpdateTarget(XString &path, bool create);

    uint32_t m_handleTag = kHandleTag;
    TreeNode *m_tree = nullptr;
    int32_t m_i = 0;
    int32_t m_j = 0;
    int32_t m_k = 0;
    bool m_includeDeclaration = true;
};
