#pragma once
// Dialog data exchange: DoDataExchange moves member values into the controls
// (UpdateData(FALSE)) or back out of them (UpdateData(TRUE)).
#include "platform/mfc/CString.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd *dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd *m_pDlgWnd;
};

void DDX_Text(CDataExchange *dx, int id, CString &value);
// Binds the control member to the dialog's control on first exchange.
void DDX_Control(CDataExchange *dx, int id, CWnd &control);
