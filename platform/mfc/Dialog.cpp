/*
 * Builds a dialog window from its template and runs it modally or modelessly. Both ways go through
 * CreateFromTemplate, which makes the host and its controls and then sends WM_INITDIALOG.
 * EndDialog records the result and either leaves the modal loop or hides a modeless window. OK,
 * Cancel and closing the window all lead there through the message map.
 */
#include "platform/mfc/Dialog.h"

#include "platform/mfc/DialogControls.h"
#include "platform/mfc/QtBridge.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WindowHost.h"

#include <QEventLoop>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd *parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    // Virtual calls made from here reach CDialog's own versions, since the derived part is already
    // gone.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(CWnd *owner, bool modal)
{
    const AfxDialogResource *resource = AfxFindDialogResource(m_nIDTemplate);
    // One object holds one window at a time, so a second creation fails while the first window
    // exists.
    if (GetSafeHwnd() || !resource)
        return FALSE;
    afx::ensureApplication();
    QWidget *ownerWindow = owner && owner->GetSafeHwnd() ? owner->GetSafeHwnd()->window() : nullptr;
    auto *host = new afx::WindowHost(this, ownerWindow);
    Attach(host);
    // WS_VISIBLE is left out of the stored style because the window is not shown until after
    // WM_INITDIALOG.
    afx::setControlData(host, 0, resource->style & ~WS_VISIBLE);
    host->setWindowTitle(afx::toQString(resource->caption));
    QFont font = afx::dialogFont(*resource);
    host->setFont(font);
    afx::DialogUnits units = afx::dialogUnits(font);
    m_baseUnitX = units.baseX;
    m_baseUnitY = units.baseY;
    for (const AfxDialogItem &item : resource->items)
        afx::createDialogControl(host, item, units);
    QSize client = units.toPixels(0, 0, resource->cx, resource->cy).size();
    host->resize(client);
    if (!(resource->style & WS_THICKFRAME))
        host->setFixedSize(client);

    // A modal dialog blocks the other windows and shows whatever its style says.
    if (modal)
        host->setWindowModality(Qt::ApplicationModal);
    // Sent once every control exists, so OnInitDialog can fill them. The handler may end or
    // destroy the dialog, hence the checks before showing it.
    SendMessage(WM_INITDIALOG);
    if (GetSafeHwnd() && (modal || (resource->style & WS_VISIBLE)) && !m_endRequested)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd *parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    m_endRequested = false;
    return CreateFromTemplate(parent, false);
}

INT_PTR CDialog::DoModal()
{
    CWnd *owner = m_pParentWnd;
    CWinApp *app = AfxGetApp();
    // A dialog that is itself the main window must not become its own owner.
    if (!owner && app && app->m_pMainWnd != this && app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
        owner = app->m_pMainWnd;
    m_endRequested = false;
    // This stays the answer if the loop ends without EndDialog.
    m_nModalResult = -1;
    if (!CreateFromTemplate(owner, true))
        return -1;
    QEventLoop loop;
    m_modalLoop = &loop;
    // EndDialog called from OnInitDialog finds no loop to exit, so the flag is what keeps the loop
    // from starting.
    if (!m_endRequested && GetSafeHwnd())
        loop.exec(QEventLoop::DialogExec);
    // The loop is a local, so the pointer is cleared before DestroyWindow can lead to another
    // EndDialog.
    m_modalLoop = nullptr;
    if (GetSafeHwnd())
        DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_endRequested = true;
    if (m_modalLoop)
        m_modalLoop->exit(result);
    else
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed UpdateData leaves the dialog open.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A dialog closes as if its Cancel button had been pressed.
    if (message == WM_CLOSE)
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    if (!rect)
        return;
    afx::DialogUnits units{m_baseUnitX, m_baseUnitY};
    // The edges are rebuilt from width and height because QRect::right() is left + width - 1,
    // while a RECT's right edge is exclusive.
    QRect pixels = units.toPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    *rect = RECT{pixels.left(), pixels.top(), pixels.left() + pixels.width(), pixels.top() + pixels.height()};
}
