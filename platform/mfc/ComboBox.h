#pragma once
// MFC's combo box control. Calls on a handle that is not bound to a combo box
// answer CB_ERR.
#include "platform/mfc/Wnd.h"

class CComboBox : public CWnd {
public:
    int AddString(LPCTSTR text);
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection; an index out of range clears it and answers CB_ERR.
    int SetCurSel(int index);
    int GetLBText(int index, CString &text) const;
};
