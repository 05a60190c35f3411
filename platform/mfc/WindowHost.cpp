#include "platform/mfc/WindowHost.h"

#include "platform/mfc/DeviceWatcher.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/QtBridge.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace afx {

namespace {

// The control that Enter presses: the default push button, when enabled.
QWidget *defaultButton(const QWidget *window)
{
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if ((styleOf(child) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && child->isEnabled() &&
            child->property("afxButton").toBool())
            return child;
    return nullptr;
}

} // namespace

WindowHost::WindowHost(CWnd *owner, QWidget *ownerWindow) : QWidget(ownerWindow, Qt::Window)
{
    bindPermanent(this, owner);
    DeviceWatcher::add(this);
}

WindowHost::~WindowHost() { DeviceWatcher::remove(this); }

CWnd *WindowHost::owner() const { return handleOf(const_cast<WindowHost *>(this)); }

void WindowHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainter *outer = m_painter;
    m_painter = &painter;
    owner()->SendMessage(WM_PAINT);
    m_painter = outer;
}

void WindowHost::closeEvent(QCloseEvent *event)
{
    // The window closes when its owner decides to (WM_SYSCOMMAND, then WM_CLOSE).
    event->ignore();
    owner()->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
}

void WindowHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        owner()->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QWidget *button = defaultButton(this))
            notifyParent(button, BN_CLICKED);
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        showSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QWidget::keyPressEvent(event);
}

void WindowHost::contextMenuEvent(QContextMenuEvent *event) { showSystemMenu(event->globalPos()); }

void WindowHost::showSystemMenu(const QPoint &at)
{
    CMenu *menu = owner()->GetSystemMenu(FALSE);
    if (!menu)
        return;
    QMenu popup(this);
    for (const CMenu::Item &item : menu->items()) {
        if (item.flags & MF_SEPARATOR) {
            popup.addSeparator();
            continue;
        }
        QAction *action = popup.addAction(toQString(item.text));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
    }
    QAction *chosen = popup.exec(at);
    if (chosen)
        owner()->SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()));
}

} // namespace afx
