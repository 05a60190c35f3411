#pragma once
// Private to the MFC stand-in: how CWnd handles, control ids and styles hang on
// the toolkit's widgets, and the event that carries a posted message.
#include "platform/mfc/Wnd.h"

#include <QEvent>
#include <QObject>
#include <QString>

class QApplication;
class QWidget;

namespace afx {

// The QApplication of the process, made on first use (also without AfxWinMain,
// as tests drive dialogs directly).
QApplication *ensureApplication(int argc = 0, char **argv = nullptr);

QString toQString(const wchar_t *text);
CString fromQString(const QString &text);

// Ids and styles are kept on the widget, so every handle sees the same values.
UINT controlId(const QWidget *widget);
DWORD styleOf(const QWidget *widget);
void setControlData(QWidget *widget, UINT id, DWORD style);
void setStyle(QWidget *widget, DWORD style);

// The handle that stands for a widget: the permanent one bound to it, else a
// temporary one owned by the widget and deleted with it.
CWnd *handleOf(QWidget *widget);
void bindPermanent(QWidget *widget, CWnd *wnd);
void unbindPermanent(QWidget *widget, CWnd *wnd);

// The child of a window with a control id, or null.
QWidget *findControl(const QWidget *parent, UINT id);

// Sends WM_COMMAND with the control's id and a notification code to its parent.
void notifyParent(QWidget *control, UINT code);
// Sends WM_NOTIFY with the given header (id and code filled in) to the parent.
LRESULT notifyParent(QWidget *control, NMHDR &header);

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, bool fromWatcher = false);
    static QEvent::Type eventType();

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool fromWatcher;
};

} // namespace afx
