#include "platform/mfc/Menu.h"

#include "platform/mfc/AfxDefs.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text)
{
    bool separator = flags & MF_SEPARATOR;
    m_items.push_back({flags, separator ? 0 : id, separator ? CString() : CString(text)});
    return TRUE;
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    return static_cast<UINT>(m_items[static_cast<size_t>(position)].id);
}

int CMenu::GetMenuString(UINT item, CString &text, UINT flags) const
{
    text.Empty();
    for (size_t i = 0; i < m_items.size(); ++i) {
        bool hit = (flags & MF_BYPOSITION) ? i == item : (m_items[i].id == item && !(m_items[i].flags & MF_SEPARATOR));
        if (hit) {
            text = m_items[i].text;
            return text.GetLength();
        }
    }
    return 0;
}
