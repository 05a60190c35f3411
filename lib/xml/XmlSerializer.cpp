// The XML serializer: an element's subtree (and, for the root, the document's
// prolog) as text, in one depth-first pass with an explicit stack, so a tree
// of any depth the parser accepts can be written back.
#include <cstdlib>

#include "xml/AttributeSet.h"
#include "xml/TreeInfo.h"
#include "xml/TreeNode.h"
#include "xml/XmlEscape.h"

namespace {

constexpr int32_t kMaxIndentLevel = 50;

struct Frame {
    TreeNode *node;
    int32_t level;
    int32_t nextChild;
};

class FrameStack {
public:
    ~FrameStack() { std::free(m_frames); }
    bool push(TreeNode *node, int32_t level)
    {
        if (m_count == m_capacity) {
            const uint32_t cap = m_capacity ? m_capacity * 2 : 64;
            void *p = std::realloc(m_frames, sizeof(Frame) * cap);
            if (!p)
                return false;
            m_frames = static_cast<Frame *>(p);
            m_capacity = cap;
        }
        m_frames[m_count++] = Frame{node, level, 0};
        return true;
    }
    Frame *top() { return m_count ? &m_frames[m_count - 1] : nullptr; }
    void pop() { --m_count; }

private:
    Frame *m_frames = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

void indent(StringBuffer &out, int32_t level)
{
    if (level > kMaxIndentLevel)
        level = kMaxIndentLevel;
    if (level > 0)
        out.appendCharN(' ', uint32_t(4 * level));
}

const char *tagOrNothing(const TreeNode &node)
{
    const char *tag = node.getTag();
    return *tag ? tag : "nothing";
}

// A CDATA section cannot hold "]]>", and a CR in it would be read as LF:
// each ends the section (a CR goes out as a reference between sections) and
// a new one begins, so the same bytes read back.
void appendCdata(StringBuffer &out, const char *p, uint32_t n)
{
    out.append("<![CDATA[");
    const char *end = p + n;
    const char *run = p;
    while (p < end) {
        if (*p == '\r') {
            out.appendN(run, uint32_t(p - run));
            out.append("]]>");
            for (; p < end && *p == '\r'; ++p)
                out.append("&#13;");
            out.append("<![CDATA[");
            run = p;
        } else if (*p == ']' && end - p >= 3 && p[1] == ']' && p[2] == '>') {
            out.appendN(run, uint32_t(p + 2 - run));
            out.append("]]><![CDATA[>");
            p += 3;
            run = p;
        } else {
            ++p;
        }
    }
    out.appendN(run, uint32_t(end - run));
    out.append("]]>");
}

void emitProlog(TreeInfo &doc, bool compact, StringBuffer &out, bool omitDeclaration)
{
    if (!omitDeclaration) {
        StringBuffer standalone;
        if (doc.m_declaration.getValueByName("standalone", standalone)) {
            doc.m_declaration.removeAll("standalone");
            doc.m_declaration.add("standalone", 10, standalone.getString(), standalone.getSize());
        }
        out.append("<?xml");
        doc.m_declaration.emit(out);
        out.append(" ?>\r\n");
    }
    doc.emitStylesheets(out);
    if (!doc.m_doctype.isEmpty()) {
        out.appendSb(doc.m_doctype);
        if (!compact)
            out.appendChar2('\r', '\n');
    }
    if (!doc.m_processingInstructions.isEmpty()) {
        out.appendSb(doc.m_processingInstructions);
        if (!compact)
            out.appendChar2('\r', '\n');
    }
}

} // namespace

bool TreeNode::emitStartTag(bool compact, StringBuffer &out, int32_t level)
{
    if (!compact)
        indent(out, level);
    out.appendChar('<');
    out.append(tagOrNothing(*this));
    if (m_attrs)
        m_attrs->emit(out);
    if (hasContent() || getNumChildren() > 0) {
        out.appendChar('>');
        return false;
    }
    out.append(compact ? " />" : " />\r\n");
    return true;
}

void TreeNode::emitContent(StringBuffer &out) const
{
    if (!hasContent())
        return;
    if (m_cdata)
        appendCdata(out, m_content->getString(), m_content->getSize());
    else
        xmlescape::appendEscaped(out, m_content->getString(), m_content->getSize(), false);
}

void TreeNode::emitEndTag(bool compact, StringBuffer &out, int32_t level) const
{
    if (!compact)
        indent(out, level);
    out.appendChar2('<', '/');
    out.append(tagOrNothing(*this));
    if (compact)
        out.appendChar('>');
    else
        out.append(">\r\n");
}

bool TreeNode::emitXml(bool compact, StringBuffer &out, int32_t childIndex, int32_t level, bool omitDeclaration)
{
    if (!isValid() || !m_doc || !m_doc->isValid())
        return false;
    const bool isRoot = m_doc->m_root == this;
    if (isRoot)
        emitProlog(*m_doc, compact, out, omitDeclaration);
    else if (childIndex == 0 && !compact)
        out.appendChar2('\r', '\n');
    if (emitStartTag(compact, out, level))
        return true;
    emitContent(out);
    if (getNumChildren() == 0) {
        emitEndTag(compact, out, 0);
        return false;
    }
    FrameStack stack;
    if (!stack.push(this, level))
        return false;
    while (Frame *f = stack.top()) {
        TreeNode *parent = f->node;
        if (f->nextChild >= parent->getNumChildren()) {
            parent->emitEndTag(compact, out, f->level);
            stack.pop();
            continue;
        }
        const int32_t i = f->nextChild++;
        const int32_t childLevel = f->level + 1;
        TreeNode *child = parent->getChild(i);
        if (!child)
            continue;
        if (i == 0 && !compact)
            out.appendChar2('\r', '\n');
        if (child->emitStartTag(compact, out, childLevel))
            continue;
        child->emitContent(out);
        if (child->getNumChildren() == 0)
            child->emitEndTag(compact, out, 0);
        else if (!stack.push(child, childLevel))
            return false;
    }
    return false;
}
