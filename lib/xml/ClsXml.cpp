// The handle's life: construction, the tree reference, the checks, text
// output, loading and saving.
#include "xml/ClsXml.h"

#include <cassert>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "text/EncodingConvert.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

ClsXml::ClsXml() : ClsXml(true) {}

ClsXml::ClsXml(bool withTree)
{
    m_classId = kClassId;
    if (withTree)
        replaceWithNewRoot("unnamed");
}

ClsXml::ClsXml(const ClsXml &source) : ClsBase()
{
    m_classId = kClassId;
    TreeNode *node = source.m_handleTag == kHandleTag ? source.m_tree : nullptr;
    if (!node || !node->isValid()) {
        replaceWithNewRoot("unnamed");
        return;
    }
    CritSecExitor docLocked(node->getDocument());
    node->addHandleRef();
    m_tree = node;
}

ClsXml::~ClsXml()
{
    CritSecExitor lock(this);
    if (m_handleTag != kHandleTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    releaseTree();
    m_handleTag = 0;
}

ClsXml *ClsXml::create()
{
    ClsXml *xml = new (std::nothrow) ClsXml();
    if (xml && !xml->m_tree) {
        ClsBase::releaseIfValid(xml);
        return nullptr;
    }
    return xml;
}

ClsXml *ClsXml::createHandleOn(TreeNode *node)
{
    if (!node || !node->isValid())
        return create();
    ClsXml *xml = new (std::nothrow) ClsXml(false);
    if (!xml)
        return nullptr;
    xml->m_includeDeclaration = m_includeDeclaration;
    CritSecExitor docLock(node->getDocument());
    node->addHandleRef();
    xml->m_tree = node;
    return xml;
}

ZandrelCritSec *ClsXml::docLock() const
{
    TreeInfo *doc = m_tree ? m_tree->getDocument() : nullptr;
    return doc && doc->isValid() ? doc : nullptr;
}

bool ClsXml::replaceWithNewRoot(const char *tag)
{
    TreeNode *root = TreeNode::createRoot(tag);
    if (!root)
        return false;
    root->addHandleRef();
    releaseTree();
    m_tree = root;
    return true;
}

void ClsXml::releaseTree()
{
    TreeNode *node = m_tree;
    m_tree = nullptr;
    if (!node)
        return;
    TreeInfo *doc = node->getDocument();
    if (!node->isValid() || !doc || !doc->isValid()) {
        Psdk::corruptObjectHook(0);
        return;
    }
    bool last;
    {
        CritSecExitor lock(doc);
        // Debug builds check that the counts on the nodes add up to the document's.
        assert(node->handleCountsConsistent());
        node->releaseHandleRef();
        last = doc->m_handleCount == 0;
    }
    if (last)
        delete doc;
}

bool ClsXml::moveTo(TreeNode *node)
{
    if (!node || !node->isValid())
        return false;
    if (node == m_tree)
        return true;
    {
        CritSecExitor lock(node->getDocument());
        node->addHandleRef();
    }
    releaseTree();
    m_tree = node;
    return true;
}

ClsXml *ClsXml::handleOrNull(TreeNode *node) { return node && node->isValid() ? createHandleOn(node) : nullptr; }

bool ClsXml::takeTree(ClsXml &other)
{
    if (&other == this)
        return false;
    OrderedLocks locks(this, &other);
    if (!checkTreeQuiet() || !other.checkTreeQuiet())
        return false;
    releaseTree();
    m_tree = other.m_tree;
    m_includeDeclaration = other.m_includeDeclaration;
    other.m_tree = nullptr;
    return true;
}

bool ClsXml::checkTree(LogBase &log)
{
    if (!m_tree) {
        log.logError("m_tree is null.");
        return false;
    }
    if (!m_tree->isValid()) {
        log.logError("m_tree is invalid.");
        m_tree = nullptr;
        replaceWithNewRoot("rroot");
        return false;
    }
    return true;
}

bool ClsXml::checkTreeQuiet()
{
    if (!m_tree)
        return false;
    if (!m_tree->isValid()) {
        m_tree = nullptr;
        replaceWithNewRoot("rRoot");
        return false;
    }
    return true;
}

bool ClsXml::handleCountsConsistent()
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->handleCountsConsistent();
}

// --- Properties ---

void ClsXml::put_IncludeDeclaration(bool on)
{
    CritSecExitor lock(this);
    m_includeDeclaration = on;
}

int32_t ClsXml::get_I()
{
    CritSecExitor lock(this);
    return m_i;
}

void ClsXml::put_I(int32_t v)
{
    CritSecExitor lock(this);
    m_i = v;
}

int32_t ClsXml::get_J()
{
    CritSecExitor lock(this);
    return m_j;
}

void ClsXml::put_J(int32_t v)
{
    CritSecExitor lock(this);
    m_j = v;
}

int32_t ClsXml::get_K()
{
    CritSecExitor lock(this);
    return m_k;
}

void ClsXml::put_K(int32_t v)
{
    CritSecExitor lock(this);
    m_k = v;
}

bool ClsXml::get_Encoding(XString &out)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer enc;
    bool found = false;
    m_tree->getEncoding(enc, found);
    return out.setFromUtf8(found ? enc.getString() : "utf-8");
}

bool ClsXml::setEncoding(const char *enc)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    StringBuffer clean(enc ? enc : "");
    clean.trimWhitespace();
    for (const char c : {' ', '\n', '\r', '>', '<', '/'})
        clean.removeChar(c);
    m_tree->setEncoding(clean.getString());
    return true;
}

// --- Text output ---

bool ClsXml::getXml(bool compact, StringBuffer &out, LogBase &)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return false;
    const bool isRoot = m_tree->getRoot() == m_tree;
    if (isRoot)
        m_tree->ensureEncoding("utf-8");
    m_tree->emitXml(compact, out, 0, 0, !(isRoot && m_includeDeclaration));
    return true;
}

bool ClsXml::getXmlNoDeclaration(StringBuffer &out)
{
    XmlQuietFrame frame(*this);
    out.weakClear();
    if (!frame.ok())
        return false;
    m_tree->emitXml(false, out, 0, 0, true);
    return true;
}

bool ClsXml::GetXml(XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "GetXml");
    return frame.ok() && getXml(m_tree->getEmitCompact(), out.getUtf8SbForWrite(), log());
}

bool ClsXml::GetXmlSb(ClsStringBuilder &sb)
{
    XmlMethodFrame frame(*this, "GetXmlSb");
    if (!frame.ok())
        return false;
    StringBuffer text;
    return getXml(m_tree->getEmitCompact(), text, log()) && sb.text().appendSbUtf8(text);
}

bool ClsXml::toString(XString &out)
{
    out.clear();
    LogNull quiet;
    CritSecExitor lock(this);
    return checkTreeQuiet() && getXml(m_tree->getEmitCompact(), out.getUtf8SbForWrite(), quiet);
}

// --- Loading ---

bool ClsXml::adoptParsedRoot(TreeNode *root)
{
    {
        CritSecExitor lock(root->getDocument());
        root->addHandleRef();
    }
    releaseTree();
    m_tree = root;
    return true;
}

namespace {

// A parse that opened no element is no document: its tree is dropped.
TreeNode *keepIfElement(TreeNode *root, bool opened)
{
    if (root && !opened) {
        delete root->getDocument();
        return nullptr;
    }
    return root;
}

} // namespace

bool ClsXml::loadXml(const StringBuffer &xml, bool autoTrim, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    bool opened = false;
    TreeNode *root = TreeNode::parseXmlSb(xml, &log, autoTrim, false, false, &opened);
    root = keepIfElement(root, opened);
    return root && adoptParsedRoot(root);
}

bool ClsXml::loadXmlFile(XString &path, bool autoTrim, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    XString trimmed;
    trimmed.appendSbUtf8(path.getUtf8Sb());
    trimmed.getUtf8SbForWrite().trimWhitespace();
    bool opened = false;
    TreeNode *root = TreeNode::parseXmlFile(trimmed, &log, autoTrim, false, false, &opened);
    root = keepIfElement(root, opened);
    return root && adoptParsedRoot(root);
}

bool ClsXml::LoadXml(XString &xml)
{
    XmlMethodFrame frame(*this, "LoadXml", XmlMethodFrame::kNoDocLock);
    return frame.ok() && loadXml(xml.getUtf8Sb(), true, log());
}

bool ClsXml::LoadXml2(XString &xml, bool autoTrim)
{
    XmlMethodFrame frame(*this, "LoadXml2", XmlMethodFrame::kNoDocLock);
    return frame.ok() && loadXml(xml.getUtf8Sb(), autoTrim, log());
}

bool ClsXml::LoadSb(ClsStringBuilder &sb, bool autoTrim)
{
    XmlMethodFrame frame(*this, "LoadSb", XmlMethodFrame::kNoDocLock);
    return frame.ok() && loadXml(sb.text().getUtf8Sb(), autoTrim, log());
}

bool ClsXml::loggedFileLoad(XString &path, bool autoTrim)
{
    log().logData("path", path.getUtf8());
    const bool ok = loadXmlFile(path, autoTrim, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsXml::LoadXmlFile(XString &path)
{
    XmlMethodFrame frame(*this, "LoadXmlFile", XmlMethodFrame::kNoDocLock);
    return frame.ok() && loggedFileLoad(path, true);
}

bool ClsXml::LoadXmlFile2(XString &path, bool autoTrim)
{
    XmlMethodFrame frame(*this, "LoadXmlFile2", XmlMethodFrame::kNoDocLock);
    return frame.ok() && loggedFileLoad(path, autoTrim);
}

bool ClsXml::Clear()
{
    XmlMethodFrame frame(*this, "Clear", XmlMethodFrame::kNoDocLock);
    return frame.ok() && replaceWithNewRoot("unnamed");
}

// --- Saving ---

bool ClsXml::saveXml(XString &path, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    CritSecExitor docLocked(docLock());
    StringBuffer target(path.getUtf8());
    target.trimWhitespace();
    StringBuffer enc;
    bool found = false;
    m_tree->getEncoding(enc, found);
    if (!found) {
        m_tree->setEncoding("utf-8");
        enc.setString("utf-8");
    }
    const bool utf8 = enc.equalsIgnoreCase("utf-8");
    const bool bom = m_tree->getEmitBom();
    StringBuffer text;
    if (utf8 && bom)
        text.append("\xEF\xBB\xBF");
    const bool isRoot = m_tree->getRoot() == m_tree;
    m_tree->emitXml(false, text, 0, 0, !(isRoot && m_includeDeclaration));
    if (utf8)
        return FileSys::writeEntireFileUtf8(target.getString(), text.getString(), text.getSize(), &log);
    // Converted first, so that an unknown charset leaves the file as it was.
    DataBuffer bytes;
    EncodingConvert conv;
    const auto *src = reinterpret_cast<const unsigned char *>(text.getString());
    const bool converted = bom ? conv.convertToCharsetNameWithBom(65001, enc.getString(), src, text.getSize(), bytes, log)
                               : conv.convertToCharsetName(65001, enc.getString(), src, text.getSize(), bytes, log);
    if (!converted || (bytes.getSize() == 0 && text.getSize() > 0)) {
        log.logError("Cannot convert the XML to the declared encoding.");
        log.logData("encoding", enc.getString());
        return false;
    }
    return FileSys::writeEntireFileUtf8(target.getString(), bytes.getData(), bytes.getSize(), &log);
}

bool ClsXml::SaveXml(XString &path)
{
    XmlMethodFrame frame(*this, "SaveXml");
    return frame.ok() && saveXml(path, log());
}
