#include "platform/mfc/MessageBox.h"

#include "platform/mfc/QtBridge.h"
#include "platform/mfc/WinApp.h"

#include <QApplication>
#include <QMessageBox>

namespace {

AfxMessageBoxHook &currentHook()
{
    static AfxMessageBoxHook hook;
    return hook;
}

int toolkitMessageBox(const CString &text, UINT type)
{
    afx::ensureApplication();
    CWinApp *app = AfxGetApp();
    QString title = app && !app->GetAppName().IsEmpty() ? afx::toQString(app->GetAppName()) : QStringLiteral("LinkscoutManager");
    QMessageBox box(type & MB_ICONERROR ? QMessageBox::Critical : QMessageBox::Information, title,
                    afx::toQString(text), QMessageBox::NoButton, QApplication::activeWindow());
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

} // namespace

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    AfxMessageBoxHook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    CString message(text);
    // A copy, so a hook may replace itself while it runs.
    AfxMessageBoxHook hook = currentHook();
    return hook ? hook(message, type) : toolkitMessageBox(message, type);
}
