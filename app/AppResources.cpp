#include "app/AppResources.h"

#include "app/AppIcon.h"
#include "app/Resource.h"

namespace {

using enum AfxControlClass;

constexpr DWORD kStaticLeft = WS_VISIBLE | WS_GROUP | SS_LEFT;

constexpr AfxDialogItem kMainItems[] = {
    {IDOK, Button, L"종료", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 333, 184, 50, 14},
    {IDC_GROUP_VERSION, Button, L"버전 정보", WS_VISIBLE | BS_GROUPBOX, 7, 7, 188, 47},
    {IDC_STATIC_DOWNLOADER, Static, L"Static", kStaticLeft, 15, 17, 173, 8},
    {IDC_STATIC_MODEL, Static, L"Static", kStaticLeft, 15, 28, 173, 8},
    {IDC_STATIC_DRIVE, Static, L"Static", kStaticLeft, 15, 39, 173, 8},
    {IDC_GROUP_LANGUAGE, Button, L"선택 언어", BS_GROUPBOX, 202, 7, 172, 26},
    {IDC_RADIO_ENGLISH, Button, L"영어", WS_GROUP | BS_AUTORADIOBUTTON, 213, 18, 35, 10},
    {IDC_RADIO_KOREAN, Button, L"한국어", BS_AUTORADIOBUTTON, 251, 18, 35, 10},
    {IDC_RADIO_JAPANESE, Button, L"일본어", BS_AUTORADIOBUTTON, 290, 18, 35, 10},
    {IDC_RADIO_CHINESE, Button, L"중국어", BS_AUTORADIOBUTTON, 331, 18, 35, 10},
    {IDC_COMBO_COUNTRY, ComboBox, nullptr, WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 239, 12, 134, 30},
    {IDC_STATIC_COUNTRY, Static, L"국가선택", WS_VISIBLE | WS_GROUP | SS_RIGHT, 207, 14, 29, 8},
    {IDC_BUTTON_DOWNLOAD, Button, L"다운로드", WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 277, 184, 50, 14},
    {IDC_LIST_UPDATE, ListView, nullptr, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_ALIGNLEFT, 7, 76, 376, 90},
    {IDC_STATIC_FILELIST, Static, L"파일 목록 :", WS_GROUP | SS_LEFT, 7, 79, 110, 8},
    {IDC_PROGRESS, Progress, nullptr, WS_VISIBLE | WS_BORDER, 7, 169, 376, 7},
    {IDC_BUTTON_MASS_START, Button, L"Mass Start", WS_TABSTOP | BS_PUSHBUTTON, 7, 184, 50, 14},
    {IDC_STATIC_SERIAL, Static, L"Static", WS_GROUP | SS_LEFT, 15, 50, 173, 8},
    {IDC_BUTTON_TIME_SYNC, Button, L"시간동기화", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 209, 30, 165, 14},
    {IDC_BUTTON_LANG_SYNC, Button, L"언어동기화", WS_TABSTOP | BS_PUSHBUTTON, 268, 30, 50, 14},
    {IDC_STATIC_DETAIL, Static, L"상세 정보", kStaticLeft, 7, 67, 45, 8},
};

constexpr AfxDialogItem kAboutItems[] = {
    {IDC_STATIC_ABOUT_ICON, Static, L"#128", WS_VISIBLE | SS_ICON, 14, 14, 21, 20},
    {IDC_STATIC_ABOUT_NAME, Static, L"LinkscoutManager, Version 1.005", kStaticLeft, 42, 14, 114, 8},
    {IDC_STATIC_ABOUT_COPYRIGHT, Static, L"Copyright (C) 2017", kStaticLeft, 42, 26, 114, 8},
    {IDOK, Button, L"OK", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 113, 41, 50, 14},
};

constexpr AfxDialogResource kDialogs[] = {
    {IDD_LINKSCOUTMANAGER_DIALOG, L"LinkscoutManager",
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, WS_EX_APPWINDOW, 390, 200,
     L"맑은 고딕", 12, 400, kMainItems},
    {IDD_ABOUTBOX, L"About LinkscoutManager", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0,
     170, 62, L"MS Shell Dlg", 8, 400, kAboutItems},
};

constexpr AfxStringResource kStrings[] = {
    {IDS_ABOUTBOX, L"&About LinkscoutManager..."},
};

constexpr int kIconSizes[] = {16, 32, 48, 256};

constexpr AfxIconResource kIcons[] = {
    {IDR_MAINFRAME, kIconSizes, RenderAppIcon},
};

constexpr AfxResourceTable kResources = {kDialogs, kStrings, kIcons};

} // namespace

const AfxResourceTable &LinkscoutResources() { return kResources; }
