/*
 * Provides Win32 numbers as typed inline constants and notification data as plain structs, so
 * including it in many translation units still yields one definition of each. A value has meaning
 * only beside the message, style word or call it belongs to, since the same number recurs in
 * several groups. A notification arrives as an NMHDR whose code tells which larger record
 * surrounds it. Icons and device contexts are handled purely through pointers to types left
 * incomplete here.
 */
#pragma once
// Message numbers, notification codes, styles and small records of the window
// system, as the MFC-style application code names them.
#include "platform/win32/WinTypes.h"

#include <cstdint>

// Being distinct incomplete types, these keep the handles apart at compile time: an HDC is not
// accepted where an HICON is wanted, while HCURSOR and HICON are interchangeable.
struct AfxIconHandle;
struct AfxDeviceContext;
using HICON = AfxIconHandle *;
using HCURSOR = HICON;
using HDC = AfxDeviceContext *;
using INT_PTR = intptr_t;

// Window messages.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_DEVMODECHANGE = 0x001B;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
// The system uses the low four bits of this message's wParam, so mask it with 0xFFF0 before
// comparing it with an SC_ value.
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr UINT WM_USER = 0x0400;

// Button, combo box and common-control notifications.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
// Common-control codes are negative and wrap when cast to UINT: -12 becomes 0xFFFFFFF4.
// NMHDR::code is a UINT too, so the two compare equal without a further cast.
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

// Button messages and states.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// WM_DEVICECHANGE events.
inline constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;

// System commands.
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// Contains the WS_BORDER bit, so a bordered window without a title also gives a nonzero result for
// style & WS_CAPTION; compare the masked value with WS_CAPTION itself.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Belongs to the extended style word; in the ordinary one the same bit is WS_THICKFRAME.
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;

// Control styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
// Button types are numbers, not flags: BS_GROUPBOX (7) has the BS_DEFPUSHBUTTON bit set. Mask
// first, then compare for equality.
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
// Static types need the same treatment, as SS_ICON (3) equals SS_CENTER | SS_RIGHT.
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_ALIGNLEFT = 0x0800;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr int LVCFMT_LEFT = 0;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Dialog results and message-box buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
// Separates the button set from the icon: 0x44 & 0xF leaves 4, MB_YESNO, and drops
// MB_ICONINFORMATION.
inline constexpr UINT MB_TYPEMASK = 0xF;

// Menus.
inline constexpr UINT MF_STRING = 0x0000;
// Zero, so it cannot be tested with &; a command lookup is one where MF_BYPOSITION is absent.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// GetSystemMetrics.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// Combo box results.
inline constexpr int CB_ERR = -1;

// Common controls.
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
// The caller sets dwSize to the size of this struct before the call.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *init);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT *;

// Adds no data and no virtual methods to RECT, so it can be handed over wherever a RECT is read or
// filled in.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    // Right and bottom lie just outside the rectangle: left 10 and right 30 give 20. Nothing is
    // normalised, so swapped edges give a negative result.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    // The callee writes straight into this object, and the pointer is good only as long as the
    // object lives.
    operator LPRECT() { return this; }
};

struct NMHDR {
    void *hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// The header must stay the first member, because handlers get an NMHDR pointer and cast it to this
// type.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};

// An item has just become selected when uChanged has LVIF_STATE and LVIS_SELECTED is in uNewState
// but not in uOldState.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_SELECTED = 0x0002;
