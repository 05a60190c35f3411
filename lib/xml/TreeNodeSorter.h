// The comparison behind the sorting of an element's children; the mode picks the key.
#pragma once

#include "core/containers/ZandrelQSorter.h"

class TreeNodeSorter : public ZandrelQSorter {
public:
    static constexpr int kByTag = 100;
    static constexpr int kByAttribute = 101;
    static constexpr int kByContent = 102;
    static constexpr int kRecordsByContent = 103;
    static constexpr int kRecordsByContentInt = 104;
    static constexpr int kRecordsByAttribute = 105;
    static constexpr int kByAttributeInt = 1010;

    // a and b point at array slots holding TreeNode pointers.
    int compare(int mode, const void *a, const void *b) override;

    bool m_caseInsensitive = true;
    bool m_ascending = true;
    const char *m_attrName = nullptr;
    const char *m_childTag = nullptr;

private:
    int compareText(const char *x, const char *y) const;
    int ordered(int cmp) const { return m_ascending ? cmp : -cmp; }
};
