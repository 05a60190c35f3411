/*
 * Starts the program and runs the main dialog for its whole lifetime. The constructor sets the
 * resource table before InitInstance creates the dialog.
 */
#include "app/LinkscoutManager.h"

#include "app/AppResources.h"
#include "app/LinkscoutManagerDlg.h"

BEGIN_MESSAGE_MAP(CLinkscoutManagerApp, CWinAppEx)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLinkscoutManagerApp theApp;

CLinkscoutManagerApp::CLinkscoutManagerApp() : CWinAppEx(L"LinkscoutManager")
{
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
    AfxSetResourceTable(&LinkscoutResources());
}

BOOL CLinkscoutManagerApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    auto *shellManager = new CShellManager;
    SetRegistryKey(kProfileRegistryKey);

    CLinkscoutManagerDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog lives on the stack, so the pointer is cleared before it goes.
    m_pMainWnd = nullptr;

    delete shellManager;
    // FALSE makes MFC exit without starting a message loop, since DoModal has already run one.
    return FALSE;
}
