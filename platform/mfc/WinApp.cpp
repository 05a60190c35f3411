#include "platform/mfc/WinApp.h"

#include "platform/mfc/Icon.h"
#include "platform/mfc/QtBridge.h"

#include <QApplication>

namespace {
CWinApp *g_app = nullptr;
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
    afx::ensureApplication(argc, argv);
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
