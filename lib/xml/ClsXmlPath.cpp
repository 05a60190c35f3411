// The path language: '|'-separated steps from the current element, with an
// optional final command ('*' content, '$' move, '(' attribute).
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

void verboseError(LogBase &log, const char *text)
{
    if (log.m_verboseLogging)
        log.logError(text);
}

void verboseData(LogBase &log, const char *tag, const char *value)
{
    if (log.m_verboseLogging)
        log.logData(tag, value);
}

// The node found by a step, or null with the step's error texts.
TreeNode *checked(TreeNode *found, LogBase &log, const char *missing, const char *invalid)
{
    if (!found) {
        verboseError(log, missing);
        return nullptr;
    }
    if (!found->isValid()) {
        verboseError(log, invalid);
        return nullptr;
    }
    return found;
}

// Reads the index after '[': a letter i, j or k right after it names a variable; else a decimal integer.
bool readIndex(const char *p, int32_t i, int32_t j, int32_t k, int32_t &out)
{
    switch (*p) {
    case 'i': case 'I': out = i; return true;
    case 'j': case 'J': out = j; return true;
    case 'k': case 'K': out = k; return true;
    default: break;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!isAsciiDigit(*p))
        return false;
    int64_t v = 0;
    for (; isAsciiDigit(*p) && v < 0x80000000LL; ++p)
        v = v * 10 + (*p - '0');
    out = int32_t(negative ? -v : v);
    return true;
}

} // namespace

TreeNode *ClsXml::pathStep(TreeNode *node, const char *segment, uint32_t len, bool create, LogBase &log)
{
    StringBuffer seg;
    seg.appendN(segment, len);
    const char *s = seg.getString();
    if (seg.isEmpty())
        return node;
    if (seg.equals(".."))
        return checked(node->getParent(), log, "No parent.", "Invalid parent node.");
    if (seg.beginsWith("/T/"))
        return checked(node->searchForTag(nullptr, s + 3), log, "No descendent with this tag.", "Invalid XML node.");
    if (seg.beginsWith("/C/")) {
        StringBuffer tag(s + 3), pattern;
        if (const char *comma = std::strchr(s + 3, ',')) {
            pattern.append(comma + 1);
            tag.shortenTo(uint32_t(comma - (s + 3)));
        }
        verboseData(log, "tag", tag.getString());
        verboseData(log, "content", pattern.getString());
        return checked(node->searchForContent(nullptr, tag.getString(), pattern.getString()), log,
                       "No descendent with this tag and content.", "Invalid XML node.");
    }
    if (seg.beginsWith("/A/")) {
        const char *first = std::strchr(s + 3, ',');
        const char *second = first ? std::strchr(first + 1, ',') : nullptr;
        if (!second) {
            log.logData("InvalidCmd", s);
            return nullptr;
        }
        StringBuffer tag, name;
        tag.appendN(s + 3, uint32_t(first - (s + 3)));
        name.appendN(first + 1, uint32_t(second - (first + 1)));
        verboseData(log, "tag", tag.getString());
        verboseData(log, "attrName", name.getString());
        verboseData(log, "attrValue", second + 1);
        return checked(node->searchForAttribute(nullptr, tag.getString(), name.getString(), true, second + 1), log,
                       "No descendent with this tag and attribute + value.", "Invalid XML node.");
    }
    if (const char *bracket = std::strchr(s, '[')) {
        StringBuffer tag;
        tag.appendN(s, uint32_t(bracket - s));
        tag.trimWhitespace();
        int32_t index = 0;
        if (!readIndex(bracket + 1, m_i, m_j, m_k, index)) {
            verboseError(log, "Invalid array index.");
            return nullptr;
        }
        verboseData(log, "cmdWithoutIndex", tag.getString());
        if (log.m_verboseLogging)
            log.logDataLong("idx", index);
        if (tag.isEmpty())
            return checked(node->getChild(index), log, "No child with this tag.", "Invalid child node.");
        TreeNode *child = node->getNthChildWithTag(index, tag.getString());
        if (!child && create && index >= 0 && node->getNumChildren() == index)
            return TreeNode::appendNewChildWithContent(node, tag.getString(), "");
        return checked(child, log, "No child with this tag.", "Invalid child node.");
    }
    if (const char *brace = std::strchr(s, '{')) {
        // Without a closing '}' the step fails: what it would search for is not defined.
        const char *close = std::strchr(brace + 1, '}');
        if (log.m_verboseLogging) {
            StringBuffer before;
            before.appendN(s, uint32_t(brace - s));
            log.logData("cmdWithoutContent", before.getString());
        }
        if (!close) {
            verboseError(log, "No child with this content.");
            return nullptr;
        }
        StringBuffer content;
        content.appendN(brace + 1, uint32_t(close - brace - 1));
        verboseData(log, "cmdContent", content.getString());
        return checked(node->getNthChildWithContent(0, content.getString()), log, "No child with this content.",
                       "Invalid child node.");
    }
    TreeNode *child = node->findChild(s, nullptr);
    if (!child && create)
        return TreeNode::appendNewChildWithContent(node, s, "");
    return checked(child, log, "No child with this tag.", "Invalid child node.");
}

TreeNode *ClsXml::navigatePath(const char *path, bool finalCommand, bool create, StringBuffer &command, LogBase &log)
{
    command.weakClear();
    if (!path || !m_tree)
        return nullptr;
    LogContextExitor ctx(log, "navigatePath", log.m_verboseLogging);
    verboseData(log, "path", path);
    TreeNode *node = m_tree;
    for (const char *p = path;;) {
        const char *bar = std::strchr(p, '|');
        if (!bar && finalCommand) {
            command.append(p);
            return node;
        }
        const uint32_t len = bar ? uint32_t(bar - p) : uint32_t(std::strlen(p));
        if (log.m_verboseLogging) {
            StringBuffer seg;
            seg.appendN(p, len);
            log.logData("cmd", seg.getString());
        }
        node = pathStep(node, p, len, create, log);
        if (!node || !bar)
            return node;
        p = bar + 1;
    }
}

bool ClsXml::zandrelPath(const char *path, XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    CritSecExitor docLocked(docLock());
    out.clear();
    if (!path)
        return false;
    LogContextExitor ctx(log, "zandrelPath", log.m_verboseLogging);
    StringBuffer command;
    TreeNode *node = navigatePath(path, true, false, command, log);
    if (!node)
        return false;
    switch (command.charAt(0)) {
    case 0: return true;
    case '*':
        if (log.m_verboseLogging)
            log.logInfo("Return content.");
        return out.setFromUtf8(node->getContent());
    case '$':
        if (log.m_verboseLogging)
            log.logInfo("Navigate.");
        return moveTo(node);
    case '(': {
        StringBuffer name(command.getString() + 1);
        name.chopAtFirstChar(')');
        verboseData(log, "ReturnAttribute", name.getString());
        StringBuffer value;
        if (node->getAttributeValueByName(name.getString(), value))
            return out.setFromSbUtf8(value);
        verboseError(log, "Attribute not found");
        verboseData(log, "attrName", name.getString());
        return false;
    }
    default: verboseError(log, "Invalid return command in Zandrel XML path."); return false;
    }
}

bool ClsXml::ZandrelPath(XString &path, XString &out)
{
    XmlMethodFrame frame(*this, "ZandrelPath", XmlMethodFrame::kNoCheck);
    return zandrelPath(path.getUtf8(), out, log());
}
