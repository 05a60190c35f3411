#include "platform/mfc/WinApp.h"

#include "platform/mfc/Icon.h"
#include "platform/mfc/QtBridge.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
CWinApp *g_app = nullptr;

const char *environment(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The toolkit aborts when it cannot open its window system; the program says
// in one line what is missing instead. Null when a display is at hand.
const char *missingDisplay()
{
    const char *platform = environment("QT_QPA_PLATFORM");
    const bool x11 = environment("DISPLAY") != nullptr, wayland = environment("WAYLAND_DISPLAY") != nullptr;
    if (!platform)
        return x11 || wayland ? nullptr : "LinkscoutManager: no display: set DISPLAY, or run under xvfb-run.";
    if (std::strncmp(platform, "xcb", 3) == 0 && !x11)
        return "LinkscoutManager: no display: set DISPLAY, or run under xvfb-run.";
    if (std::strncmp(platform, "wayland", 7) == 0 && !wayland)
        return "LinkscoutManager: no display: set WAYLAND_DISPLAY, or run under xvfb-run.";
    return nullptr;
}

QtMessageHandler g_previousHandler = nullptr;

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> g_held;

// While the application is built, the toolkit's messages are held back: a
// fatal one (no usable display) ends the process with the reason in one line
// and exit code 1; otherwise they are passed on once it is built.
void startupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        g_held.push_back({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    const char *display = environment("DISPLAY");
    std::fprintf(stderr, "LinkscoutManager: cannot open the display%s%s: set DISPLAY to a running X server, or run under "
                         "xvfb-run.\n",
                 display ? " " : "", display ? display : "");
    std::fflush(stderr);
    ::_exit(1);
}

void passOnHeldMessages()
{
    for (const HeldMessage &m : g_held) {
        QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        g_previousHandler(m.type, context, m.text);
    }
    g_held.clear();
}
} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWinAppEx, CWinApp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) : m_appName(appName ? appName : L"")
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run()
{
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::SetRegistryKey(LPCTSTR key) { m_registryKey = key ? key : L""; }

HICON CWinApp::LoadIcon(UINT id) const { return AfxLoadIconResource(id); }

void CWinApp::OnHelp() {}

BOOL CWinAppEx::InitInstance() { return CWinApp::InitInstance(); }

CWinApp *AfxGetApp() { return g_app; }

void AfxEnableControlContainer() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *init)
{
    // The toolkit registers its controls itself; only the request is checked.
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

int AfxWinMain(CWinApp &app, int argc, char **argv)
{
    if (const char *missing = missingDisplay()) {
        std::fprintf(stderr, "%s\n", missing);
        return 1;
    }
    g_previousHandler = qInstallMessageHandler(startupMessage);
    afx::ensureApplication(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    passOnHeldMessages();
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
