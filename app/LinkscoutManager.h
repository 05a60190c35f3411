#pragma once
// The application object: runs the main dialog modally and ends with it.
#include "platform/mfc/Afx.h"

// The registry key of the program's profile (HKEY_CURRENT_USER\Software\<key>\LinkscoutManager).
inline constexpr const wchar_t *kProfileRegistryKey = L"Local AppWizard-Generated Applications";

class CLinkscoutManagerApp : public CWinAppEx {
public:
    CLinkscoutManagerApp();
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CLinkscoutManagerApp theApp;
