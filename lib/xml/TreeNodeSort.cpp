// Sorting an element's children by one of the sorter's keys.
#include "core/containers/ExtPtrArray.h"
#include "xml/TreeNode.h"
#include "xml/TreeNodeSorter.h"

// All the public sorts end here, differing only in mode and key names. The sorter borrows attrName
// and childTag, which is enough because it does not outlive this call. An element without children
// is left as it is.
void TreeNode::sortChildren(int mode, const char *attrName, const char *childTag, bool ascending, bool caseInsensitive)
{
    if (!isValid() || !m_children || m_children->getSize() == 0)
        return;
    TreeNodeSorter sorter;
    sorter.m_ascending = ascending;
    sorter.m_caseInsensitive = caseInsensitive;
    sorter.m_attrName = attrName;
    sorter.m_childTag = childTag;
    m_children->sortWith(mode, sorter);
    // Sorting moves only the pointers in the child array, so the links between siblings must be
    // brought back in line with the new order afterwards.
    relinkSiblings();
}

void TreeNode::sortByTag(bool ascending, bool caseInsensitive)
{
    sortChildren(TreeNodeSorter::kByTag, nullptr, nullptr, ascending, caseInsensitive);
}

void TreeNode::sortByAttribute(const char *attrName, bool ascending, bool caseInsensitive)
{
    sortChildren(TreeNodeSorter::kByAttribute, attrName, nullptr, ascending, caseInsensitive);
}

void TreeNode::sortByContent(bool ascending, bool caseInsensitive)
{
    sortChildren(TreeNodeSorter::kByContent, nullptr, nullptr, ascending, caseInsensitive);
}

// The direct children are what moves; the key is the content of the childTag element found in each
// of them.
void TreeNode::sortRecordsByContent(const char *childTag, bool ascending, bool caseInsensitive)
{
    sortChildren(TreeNodeSorter::kRecordsByContent, nullptr, childTag, ascending, caseInsensitive);
}

void TreeNode::sortRecordsByContentInt(const char *childTag, bool ascending)
{
    // The integer comparison does not look at letter case, so the last argument has no effect in
    // this mode.
    sortChildren(TreeNodeSorter::kRecordsByContentInt, nullptr, childTag, ascending, false);
}

void TreeNode::sortRecordsByAttribute(const char *childTag, const char *attrName, bool ascending, bool caseInsensitive)
{
    sortChildren(TreeNodeSorter::kRecordsByAttribute, attrName, childTag, ascending, caseInsensitive);
}

void TreeNode::sortByAttributeInt(const char *attrName, bool ascending)
{
    sortChildren(TreeNodeSorter::kByAttributeInt, attrName, nullptr, ascending, false);
}
