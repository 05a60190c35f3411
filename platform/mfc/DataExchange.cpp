/*
 * Moves text between a string member and a dialog control in the direction the exchange object
 * gives, and binds control members; a missing control is skipped.
 */
#include "platform/mfc/DataExchange.h"

#include "platform/mfc/Wnd.h"

void DDX_Text(CDataExchange *dx, int id, CString &value)
{
    CWnd *control = dx && dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_Control(CDataExchange *dx, int id, CWnd &control)
{
    // A control that already has a handle is left alone, so repeated exchanges do not bind it
    // twice.
    if (dx && dx->m_pDlgWnd && !control.GetSafeHwnd())
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}
