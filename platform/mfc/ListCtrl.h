#pragma once
// MFC's list-view control in report view: columns and rows of text.
#include "platform/mfc/Wnd.h"

class CListCtrl : public CWnd {
public:
    // The column's index, or -1.
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    CString GetColumnHeading(int column) const;
    BOOL IsHeaderVisible() const;

    // A row at the index (or at the end when the index is past it); its index, or -1.
    int InsertItem(int item, LPCTSTR text);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    CString GetItemText(int item, int subItem) const;
};
