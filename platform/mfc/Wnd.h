#pragma once
// MFC's window object. A CWnd is a handle on one window of the stand-in's
// toolkit: several CWnd objects may refer to the same window (the temporary one
// that GetDlgItem hands out and the permanent member bound by DDX_Control).
// Messages go through WindowProc: the message map first, DefWindowProc after.
#include "platform/mfc/CString.h"
#include "platform/mfc/CmdTarget.h"

#include <memory>

class QWidget;
class CMenu;
class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    // The toolkit window behind this handle (null when not attached).
    QWidget *GetSafeHwnd() const { return m_widget; }
    CWnd *GetParent() const;

    BOOL SetWindowText(LPCTSTR text);
    void GetWindowText(CString &text) const;

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void GetClientRect(LPRECT rect) const;

    // The window the user works in: the modal dialog that is up, else the active window.
    static CWnd *GetActiveWindow();

    CWnd *GetDlgItem(int id) const;
    BOOL SetDlgItemText(int id, LPCTSTR text);
    void CheckRadioButton(int firstId, int lastId, int checkId);
    UINT IsDlgButtonChecked(int id) const;
    int GetCheckedRadioButton(int firstId, int lastId) const;

    HICON SetIcon(HICON icon, BOOL bigIcon);
    // The window's system menu, made with the standard commands on first use;
    // null for a window without WS_SYSMENU.
    CMenu *GetSystemMenu(BOOL revert);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window; safe from any thread.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    BOOL SubclassDlgItem(UINT id, CWnd *parent);
    virtual BOOL DestroyWindow();

    // Framework side: binds this handle to a toolkit window, or lets go of it.
    void Attach(QWidget *widget);
    void Detach();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange *dx);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();

    // The framework's handlers; derived classes hide them with their own.
    void OnPaint();
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnDevModeChange(LPTSTR deviceName);
    BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);

    QWidget *m_widget = nullptr;
    CurrentMessage m_current{};
    std::unique_ptr<CMenu> m_systemMenu;
};
