#pragma once
// The application object: runs the main dialog modally and ends with it.
#include "platform/mfc/Afx.h"

class CLinkscoutManagerApp : public CWinAppEx {
public:
    CLinkscoutManagerApp();
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CLinkscoutManagerApp theApp;
