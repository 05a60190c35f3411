/*
 * Compares two children of an element for the array sort. The mode decides which key compare takes
 * from both nodes: their own tag, content or attribute, or one held by a child element. Text keys
 * go through compareText and integer keys through compareInts, and both results pass through
 * ordered, which flips the sign for a descending sort.
 */
#include "xml/TreeNodeSorter.h"

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "xml/TreeNode.h"

namespace {

// Compares instead of subtracting, because 2000000000 minus -2000000000 would overflow 32 bits.
int compareInts(int32_t x, int32_t y) { return x < y ? -1 : (x > y ? 1 : 0); }

// An element without the attribute counts as 0 and so ties with one that holds "0".
int32_t attrInt(const TreeNode &n, const char *name)
{
    StringBuffer v;
    return n.getAttributeValueByName(name, v) ? v.intValue() : 0;
}

} // namespace

int TreeNodeSorter::compareText(const char *x, const char *y) const
{
    return ordered(m_caseInsensitive ? stricmpNullSafe(x, y) : compareStrings(x, y));
}

int TreeNodeSorter::compare(int mode, const void *a, const void *b)
{
    // A missing slot or node compares as equal, so nothing is read through a null pointer.
    if (!a || !b)
        return 0;
    const TreeNode *x = *static_cast<TreeNode *const *>(a);
    const TreeNode *y = *static_cast<TreeNode *const *>(b);
    if (!x || !y)
        return 0;
    switch (mode) {
    case kByTag: return compareText(x->getTag(), y->getTag());
    case kByContent: return compareText(x->getContent(), y->getContent());
    case kByAttribute: {
        StringBuffer vx, vy;
        x->getAttributeValueByName(m_attrName, vx);
        y->getAttributeValueByName(m_attrName, vy);
        return compareText(vx.getString(), vy.getString());
    }
    case kByAttributeInt:
        // Smallest first when ascending, as every other mode.
        return ordered(compareInts(attrInt(*x, m_attrName), attrInt(*y, m_attrName)));
    case kRecordsByContent:
    case kRecordsByContentInt:
    case kRecordsByAttribute: {
        // In the record modes the key belongs to a child named m_childTag, so that child is looked
        // up on both sides before any value is compared.
        const TreeNode *cx = x->findChild(m_childTag, nullptr);
        const TreeNode *cy = y->findChild(m_childTag, nullptr);
        if (!cx || !cy)
            return 0;
        if (mode == kRecordsByContent)
            return compareText(cx->getContent(), cy->getContent());
        if (mode == kRecordsByContentInt)
            return ordered(compareInts(cx->getContentInt(), cy->getContentInt()));
        StringBuffer vx, vy;
        cx->getAttributeValueByName(m_attrName, vx);
        cy->getAttributeValueByName(m_attrName, vy);
        return compareText(vx.getString(), vy.getString());
    }
    default: return 0;
    }
}
