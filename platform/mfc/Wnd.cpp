#include "platform/mfc/Wnd.h"

#include "platform/mfc/DataExchange.h"
#include "platform/mfc/IconHandle.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/PaintDC.h"
#include "platform/mfc/QtBridge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

namespace {

constexpr const char *kTextProperty = "afxText";
constexpr const char *kBigIconProperty = "afxBigIcon";
constexpr const char *kSmallIconProperty = "afxSmallIcon";

QString widgetText(const QWidget *widget)
{
    if (widget->isWindow())
        return widget->windowTitle();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return widget->property(kTextProperty).toString();
}

void setWidgetText(QWidget *widget, const QString &text)
{
    if (widget->isWindow())
        widget->setWindowTitle(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->isEditable())
        combo->setEditText(text);
    else
        widget->setProperty(kTextProperty, text);
}

// The style bits that the toolkit window reflects.
void applyStyle(QWidget *widget, DWORD style)
{
    widget->setEnabled(!(style & WS_DISABLED));
    if (auto *list = qobject_cast<QTreeWidget *>(widget))
        list->header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
}

HICON iconProperty(const QWidget *widget, const char *name)
{
    return reinterpret_cast<HICON>(widget->property(name).value<quintptr>());
}

void updateWindowIcon(QWidget *widget)
{
    QIcon icon;
    for (const char *name : {kSmallIconProperty, kBigIconProperty})
        if (HICON handle = iconProperty(widget, name))
            for (const QSize &size : handle->icon.availableSizes())
                icon.addPixmap(handle->icon.pixmap(size));
    widget->setWindowIcon(icon);
}

void addStandardSystemCommands(CMenu &menu)
{
    menu.AppendMenu(MF_STRING, SC_RESTORE, L"&Restore");
    menu.AppendMenu(MF_STRING, SC_MOVE, L"&Move");
    menu.AppendMenu(MF_STRING, SC_SIZE, L"&Size");
    menu.AppendMenu(MF_STRING, SC_MINIMIZE, L"Mi&nimize");
    menu.AppendMenu(MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, L"&Close\tAlt+F4");
}

LRESULT defaultSystemCommand(CWnd &wnd, QWidget *widget, UINT command)
{
    switch (command & 0xFFF0) {
    case SC_CLOSE: return wnd.SendMessage(WM_CLOSE);
    case SC_MINIMIZE: widget->showMinimized(); return 0;
    case SC_MAXIMIZE: widget->showMaximized(); return 0;
    case SC_RESTORE: widget->showNormal(); return 0;
    default: return 0; // moving and sizing are the window manager's
    }
}

// What a control does with its own messages when nobody handled them.
LRESULT defaultControlMessage(QWidget *widget, UINT message, WPARAM wParam)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    switch (message) {
    case BM_CLICK:
        if (button)
            button->click();
        return 0;
    case BM_GETCHECK: return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (button)
            button->setChecked(wParam == BST_CHECKED);
        return 0;
    default: return 0;
    }
}

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_widget)
        afx::unbindPermanent(m_widget, this);
}

void CWnd::Attach(QWidget *widget) { m_widget = widget; }

void CWnd::Detach() { m_widget = nullptr; }

CWnd *CWnd::GetParent() const
{
    return m_widget && m_widget->parentWidget() ? afx::handleOf(m_widget->parentWidget()) : nullptr;
}

BOOL CWnd::SetWindowText(LPCTSTR text)
{
    if (!m_widget)
        return FALSE;
    setWidgetText(m_widget, afx::toQString(text));
    return TRUE;
}

void CWnd::GetWindowText(CString &text) const { text = m_widget ? afx::fromQString(widgetText(m_widget)) : CString(); }

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_widget)
        return FALSE;
    BOOL wasDisabled = !IsWindowEnabled();
    ModifyStyle(enable ? WS_DISABLED : 0, enable ? 0 : WS_DISABLED);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    if (!m_widget)
        return FALSE;
    return m_widget->isWindow() ? m_widget->isEnabled() : !(GetStyle() & WS_DISABLED);
}

BOOL CWnd::ShowWindow(int command)
{
    if (!m_widget)
        return FALSE;
    BOOL wasVisible = (GetStyle() & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE: m_widget->hide(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: m_widget->showMinimized(); break;
    case SW_SHOWMAXIMIZED: m_widget->showMaximized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: m_widget->showNormal(); break;
    default: m_widget->show(); break;
    }
    DWORD style = GetStyle();
    afx::setStyle(m_widget, command == SW_HIDE ? style & ~WS_VISIBLE : style | WS_VISIBLE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    if (!m_widget)
        return FALSE;
    for (const QWidget *w = m_widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!(afx::styleOf(w) & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL CWnd::IsIconic() const { return m_widget && m_widget->isWindow() && m_widget->isMinimized(); }

DWORD CWnd::GetStyle() const { return afx::styleOf(m_widget); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!m_widget)
        return FALSE;
    DWORD before = GetStyle();
    DWORD after = (before & ~remove) | add;
    afx::setStyle(m_widget, after);
    applyStyle(m_widget, after);
    if ((before ^ after) & WS_VISIBLE)
        m_widget->setVisible(after & WS_VISIBLE);
    return before != after;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    if (!rect)
        return;
    QRect client = m_widget ? m_widget->contentsRect() : QRect();
    *rect = RECT{0, 0, client.width(), client.height()};
}

CWnd *CWnd::GetActiveWindow()
{
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    return active ? afx::handleOf(active) : nullptr;
}

CWnd *CWnd::GetDlgItem(int id) const
{
    QWidget *child = afx::findControl(m_widget, static_cast<UINT>(id));
    return child ? afx::handleOf(child) : nullptr;
}

BOOL CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    CWnd *item = GetDlgItem(id);
    return item ? item->SetWindowText(text) : FALSE;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    for (int id = firstId; id <= lastId; ++id)
        if (CWnd *item = GetDlgItem(id))
            item->SendMessage(BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    CWnd *item = GetDlgItem(id);
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : BST_UNCHECKED;
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    if (!m_widget)
        return nullptr;
    const char *name = bigIcon ? kBigIconProperty : kSmallIconProperty;
    HICON previous = iconProperty(m_widget, name);
    m_widget->setProperty(name, QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
    updateWindowIcon(m_widget);
    return previous;
}

CMenu *CWnd::GetSystemMenu(BOOL revert)
{
    if (!m_widget || !(GetStyle() & WS_SYSMENU))
        return nullptr;
    if (revert || !m_systemMenu) {
        m_systemMenu = std::make_unique<CMenu>();
        addStandardSystemCommands(*m_systemMenu);
    }
    return revert ? nullptr : m_systemMenu.get();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_widget ? WindowProc(message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_widget)
        return FALSE;
    QCoreApplication::postEvent(m_widget, new afx::PostedMessageEvent(message, wParam, lParam));
    return TRUE;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!m_widget)
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent)
{
    QWidget *child = parent ? afx::findControl(parent->GetSafeHwnd(), id) : nullptr;
    if (!child)
        return FALSE;
    Attach(child);
    afx::bindPermanent(child, this);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    QWidget *widget = m_widget;
    if (!widget)
        return FALSE;
    afx::unbindPermanent(widget, this);
    Detach();
    m_systemMenu.reset();
    delete widget;
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange *) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CurrentMessage outer = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = outer;
    return result;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    UINT code = 0, id = 0;
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    } else if (message == WM_NOTIFY) {
        if (!header)
            return false;
        code = header->code;
        id = static_cast<UINT>(header->idFrom);
    }
    const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(message, code, id);
    if (!entry)
        return false;
    switch (entry->nSig) {
    case AfxSig_cmd: (this->*entry->pfn.cmd)(); break;
    case AfxSig_notify: (this->*entry->pfn.notify)(header, &result); break;
    case AfxSig_vv: (this->*entry->pfn.vv)(); break;
    case AfxSig_vwl: (this->*entry->pfn.vwl)(static_cast<UINT>(wParam), lParam); break;
    case AfxSig_hv: result = reinterpret_cast<LRESULT>((this->*entry->pfn.hv)()); break;
    case AfxSig_vs: (this->*entry->pfn.vs)(reinterpret_cast<LPTSTR>(lParam)); break;
    case AfxSig_bwd: result = (this->*entry->pfn.bwd)(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)); break;
    case AfxSig_end: return false;
    }
    return true;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (!m_widget)
        return 0;
    switch (message) {
    case WM_SYSCOMMAND: return defaultSystemCommand(*this, m_widget, static_cast<UINT>(wParam));
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_DEVICECHANGE: return TRUE;
    case WM_ICONERASEBKGND: {
        RECT rect;
        GetClientRect(&rect);
        if (HDC dc = reinterpret_cast<HDC>(wParam))
            CDC::FromHandle(dc)->FillBackground(rect);
        return 1;
    }
    default: return defaultControlMessage(m_widget, message, wParam);
    }
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::OnPaint() { Default(); }

void CWnd::OnClose() { Default(); }

void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

void CWnd::OnDevModeChange(LPTSTR) { Default(); }

BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
