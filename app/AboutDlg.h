#pragma once
// The about box of the system menu (template 100).
#include "platform/mfc/Afx.h"

class CAboutDlg : public CDialogEx {
public:
    // The parent places the box over it (its transient parent).
    explicit CAboutDlg(CWnd *parent = nullptr);

    DECLARE_MESSAGE_MAP()
};
