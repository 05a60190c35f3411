// Gathering the contents of the current element's subtree, breadth-first:
// as text joined by spaces or by a separator, or as bytes decoded from base64
// with references into an outside list of buffers.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

bool ClsXml::AccumulateTagContent(XString &tag, XString &skipList, XString &out)
{
    out.clear();
    XmlMethodFrame frame(*this, "AccumulateTagContent");
    if (!frame.ok())
        return false;
    accumulateTagContent(tag.getUtf8(), skipList.isEmpty() ? nullptr : skipList.getUtf8(), out.getUtf8SbForWrite());
    return true;
}

void ClsXml::accumulateTagContent(const char *tag, const char *skipList, StringBuffer &out)
{
    XmlQuietFrame frame(*this);
    if (!frame.ok())
        return;
    m_tree->accumulateTagContent(tag, out, skipList);
    out.trimWhitespace();
    out.collapseWhitespace();
}

void ClsXml::accumulateAllContent(StringBuffer &out, const char *skipList) { accumulateTagContent("*", skipList, out); }

void ClsXml::GetAllContent(StringBuffer &out, char separator)
{
    XmlMethodFrame frame(*this, "GetAllContent");
    if (frame.ok())
        m_tree->getAllContent(out, separator);
}

bool ClsXml::collectBinaryContent(DataBuffer &out, ExtPtrArray *parts)
{
    XmlQuietFrame frame(*this);
    return frame.ok() && m_tree->collectBinaryContent(out, parts);
}
