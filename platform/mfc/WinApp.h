#pragma once
// MFC's application object. The one instance registers itself on construction.
#include "platform/mfc/CString.h"
#include "platform/mfc/MessageMap.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    // The profile's registry key: HKEY_CURRENT_USER\Software\<key>\<application>.
    void SetRegistryKey(LPCTSTR key);
    const CString &GetAppName() const { return m_appName; }

    HICON LoadIcon(UINT id) const;

    CWnd *m_pMainWnd = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;

protected:
    void OnHelp();

private:
    CString m_appName;
    CString m_registryKey;

    DECLARE_MESSAGE_MAP()
};

class CWinAppEx : public CWinApp {
public:
    using CWinApp::CWinApp;
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

// The shell's file-dialog and browsing services; there are none here to set up.
class CShellManager {
public:
    CShellManager() = default;
};

inline constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;
inline constexpr UINT ID_HELP = 0xE146;

CWinApp *AfxGetApp();
void AfxEnableControlContainer();
// Runs the application object: InitInstance, then its message loop when that
// answers TRUE. The exit code of the program.
int AfxWinMain(CWinApp &app, int argc, char **argv);
