#pragma once
// The about box of the system menu (template 100).
#include "platform/mfc/Afx.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();

    DECLARE_MESSAGE_MAP()
};
