#pragma once
// A menu as a list of items; the system menu of a window is one of these, shown
// by the window on a context-menu request (right click, Alt+Space).
#include "platform/mfc/CString.h"

#include <vector>

class CMenu {
public:
    struct Item {
        UINT flags;
        UINT_PTR id;
        CString text;
    };

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command of the item at a position; 0 for a separator, -1 past the end.
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT item, CString &text, UINT flags) const;
    const std::vector<Item> &items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
