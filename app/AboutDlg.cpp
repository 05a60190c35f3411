#include "app/AboutDlg.h"

#include "app/Resource.h"

CAboutDlg::CAboutDlg(CWnd *parent) : CDialogEx(IDD_ABOUTBOX, parent) {}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialogEx)
END_MESSAGE_MAP()
