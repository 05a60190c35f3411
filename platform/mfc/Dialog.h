#pragma once
// MFC's dialogs: a window made from a dialog template of the resource table.
// DoModal runs the modal loop until EndDialog; Create makes a modeless one.
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/Wnd.h"

class QEventLoop;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd *parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: makes the window and runs OnInitDialog; FALSE without the template.
    BOOL Create(UINT templateId, CWnd *parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Dialog units of this dialog's font, in pixels (MapDialogRect).
    void MapDialogRect(LPRECT rect) const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd *m_pParentWnd;

private:
    BOOL CreateFromTemplate(CWnd *owner, bool modal);

    int m_nModalResult = -1;
    bool m_endRequested = false;
    QEventLoop *m_modalLoop = nullptr;
    int m_baseUnitX = 0;
    int m_baseUnitY = 0;

    DECLARE_MESSAGE_MAP()
};

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT templateId, CWnd *parent = nullptr) : CDialog(templateId, parent) {}

    DECLARE_MESSAGE_MAP()
};
