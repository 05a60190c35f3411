#include "platform/mfc/MessageBox.h"

#include "platform/mfc/QtBridge.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/PathTranslate.h"

#include <QApplication>
#include <QMessageBox>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

// A script that drives the program cannot read its boxes off the screen:
// ZANDREL_MESSAGE_LOG names a file that gets the text of every box, as UTF-8
// and a line feed, before the box is shown. A file that cannot be written
// leaves the box as it is.
void logMessage(const CString &text)
{
    const char *path = std::getenv("ZANDREL_MESSAGE_LOG");
    if (!path || !*path)
        return;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = win32::utf8FromWide(text) + "\n";
    for (size_t done = 0; done < line.size();) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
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
    logMessage(message);
    return hook ? hook(message, type) : toolkitMessageBox(message, type);
}
