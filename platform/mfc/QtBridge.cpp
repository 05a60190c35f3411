#include "platform/mfc/QtBridge.h"

#include "platform/mfc/DeviceWatcher.h"

#include <QApplication>
#include <QFont>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace afx {

namespace {

constexpr const char *kIdProperty = "afxId";
constexpr const char *kStyleProperty = "afxStyle";

// Lives as a child of its widget: holds the widget's handles, delivers posted
// messages to it, and lets the permanent handle go when the widget dies.
class WndLink : public QObject {
public:
    explicit WndLink(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("afxLink"));
        widget->installEventFilter(this);
    }
    ~WndLink() override
    {
        if (m_permanent)
            m_permanent->Detach();
        if (m_temporary)
            m_temporary->Detach();
        delete m_temporary;
    }

    CWnd *handle()
    {
        if (m_permanent)
            return m_permanent;
        if (!m_temporary) {
            m_temporary = new CWnd;
            m_temporary->Attach(m_widget);
        }
        return m_temporary;
    }

    CWnd *m_permanent = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != PostedMessageEvent::eventType())
            return false;
        auto *posted = static_cast<PostedMessageEvent *>(event);
        if (posted->fromWatcher)
            DeviceWatcher::delivered(m_widget);
        handle()->SendMessage(posted->message, posted->wParam, posted->lParam);
        return true;
    }

private:
    QWidget *m_widget;
    CWnd *m_temporary = nullptr;
};

WndLink *linkOf(QWidget *widget, bool create)
{
    if (!widget)
        return nullptr;
    auto *link = widget->findChild<WndLink *>(QStringLiteral("afxLink"), Qt::FindDirectChildrenOnly);
    if (!link && create)
        link = new WndLink(widget);
    return link;
}

} // namespace

QApplication *ensureApplication(int argc, char **argv)
{
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return existing;
    // The toolkit keeps the arguments for the life of the process.
    static char s_name[] = "LinkscoutManager";
    static std::vector<char *> s_argv;
    s_argv.assign(argv && argc > 0 ? argv : nullptr, argv && argc > 0 ? argv + argc : nullptr);
    if (s_argv.empty())
        s_argv.push_back(s_name);
    s_argv.push_back(nullptr);
    static int s_argc = static_cast<int>(s_argv.size()) - 1;
    // The dialog font of the templates is a Windows face; these are its stand-ins.
    QFont::insertSubstitutions(QStringLiteral("맑은 고딕"),
                               {QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), {QStringLiteral("DejaVu Sans")});
    return new QApplication(s_argc, s_argv.data());
}

QString toQString(const wchar_t *text) { return text ? QString::fromWCharArray(text) : QString(); }

CString fromQString(const QString &text) { return CString(text.toStdWString()); }

UINT controlId(const QWidget *widget)
{
    return widget ? widget->property(kIdProperty).toUInt() : 0;
}

DWORD styleOf(const QWidget *widget)
{
    return widget ? widget->property(kStyleProperty).toUInt() : 0;
}

void setControlData(QWidget *widget, UINT id, DWORD style)
{
    widget->setProperty(kIdProperty, id);
    setStyle(widget, style);
}

void setStyle(QWidget *widget, DWORD style) { widget->setProperty(kStyleProperty, style); }

CWnd *handleOf(QWidget *widget)
{
    WndLink *link = linkOf(widget, true);
    return link ? link->handle() : nullptr;
}

void bindPermanent(QWidget *widget, CWnd *wnd)
{
    if (WndLink *link = linkOf(widget, true))
        link->m_permanent = wnd;
}

void unbindPermanent(QWidget *widget, CWnd *wnd)
{
    WndLink *link = linkOf(widget, false);
    if (link && link->m_permanent == wnd)
        link->m_permanent = nullptr;
}

QWidget *findControl(const QWidget *parent, UINT id)
{
    if (!parent)
        return nullptr;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property(kIdProperty).isValid() && controlId(child) == id)
            return child;
    return nullptr;
}

void notifyParent(QWidget *control, UINT code)
{
    CWnd *parent = handleOf(control->parentWidget());
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(controlId(control), code),
                            reinterpret_cast<LPARAM>(control));
}

LRESULT notifyParent(QWidget *control, NMHDR &header)
{
    CWnd *parent = handleOf(control->parentWidget());
    header.hwndFrom = control;
    header.idFrom = controlId(control);
    return parent ? parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

PostedMessageEvent::PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, bool fromWatcher)
    : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam), fromWatcher(fromWatcher)
{
}

QEvent::Type PostedMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace afx
