#pragma once
// MFC's array of CString. Reads past the end give an empty string; writes past
// the end are ignored.
#include "platform/mfc/CString.h"

#include <vector>

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }

    const CString &GetAt(int index) const;
    const CString &operator[](int index) const { return GetAt(index); }
    void SetAt(int index, const CString &value);

    int Add(const CString &value);
    int Append(const CStringArray &other);
    void InsertAt(int index, const CString &value);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
