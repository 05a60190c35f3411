#include "platform/mfc/WinApp.h"

#include "platform/mfc/Icon.h"
#include "platform/mfc/QtBridge.h"

#include <QApplication>
#include <QLibraryInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
CWinApp *g_app = nullptr;

const char *environment(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The window systems this toolkit can load: its platform plugins ("libqxcb.so"
// is "xcb"), in its own folder and in QT_QPA_PLATFORM_PLUGIN_PATH.
std::vector<std::string> availablePlatforms()
{
    std::vector<std::string> folders{QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms"};
    if (const char *extra = environment("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders.emplace_back(extra);
    std::vector<std::string> names;
    for (const std::string &folder : folders) {
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            std::string file = entry.path().filename().string();
            if (file.size() > 7 && file.rfind("libq", 0) == 0 && file.compare(file.size() - 3, 3, ".so") == 0)
                names.push_back(file.substr(4, file.size() - 7));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or a path of its own.
std::string waylandSocket(const char *display)
{
    if (display[0] == '/')
        return display;
    const char *runtime = environment("XDG_RUNTIME_DIR");
    return std::string(runtime ? runtime : "") + "/" + display;
}

// The toolkit aborts when it cannot open its window system; the program says
// in one line which setting leaves it without one instead. Empty when a display
// is at hand. Without QT_QPA_PLATFORM the platform follows DISPLAY and
// WAYLAND_DISPLAY, so those are what a message names then.
std::string missingDisplay()
{
    const std::string head = "LinkscoutManager: no display: ", tail = ", or run under xvfb-run.";
    const char *x11 = environment("DISPLAY"), *wayland = environment("WAYLAND_DISPLAY");
    const char *requested = environment("QT_QPA_PLATFORM");
    const std::string platform = requested ? std::string(requested).substr(0, std::strcspn(requested, ";:"))
                                           : x11 || !wayland ? "xcb" : "wayland";
    const std::vector<std::string> available = availablePlatforms();
    const bool known = std::find(available.begin(), available.end(), platform) != available.end();
    if (requested && !known)
        return head + "QT_QPA_PLATFORM names \"" + platform + "\", which is no platform of this toolkit (it has " +
               joined(available) + "): set another" + tail;
    if (platform == "xcb" && !x11)
        return head + "DISPLAY is not set: set DISPLAY" + tail;
    if (platform.rfind("wayland", 0) == 0) {
        if (!wayland)
            return head + "WAYLAND_DISPLAY is not set: set WAYLAND_DISPLAY" + tail;
        struct stat st {};
        const std::string socket = waylandSocket(wayland);
        if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return head + "WAYLAND_DISPLAY names \"" + std::string(wayland) + "\", but " + socket +
                   " is no socket: set WAYLAND_DISPLAY to a running compositor" + tail;
    }
    if (!known)
        return head + (x11 ? "DISPLAY" : "WAYLAND_DISPLAY") + " asks for the " + platform +
               " platform, which this toolkit does not have (it has " + joined(available) +
               "): set QT_QPA_PLATFORM to one of them" + tail;
    return {};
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
    if (std::string missing = missingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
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
