#pragma once
// The root of the message-map classes. A message map is a static table of
// entries in declaration order; each class's table links to its base's table,
// and dispatch walks them from the most derived class up.
#include "platform/mfc/AfxDefs.h"

class CCmdTarget;
class CWnd;

// Handler signatures, named as MFC names them (v void, w UINT, l LPARAM, ...).
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_cmd,    // void ()            WM_COMMAND notifications
    AfxSig_notify, // void (NMHDR*, LRESULT*)
    AfxSig_vv,     // void ()            WM_PAINT, WM_CLOSE
    AfxSig_vwl,    // void (UINT, LPARAM) WM_SYSCOMMAND
    AfxSig_hv,     // HCURSOR ()          WM_QUERYDRAGICON
    AfxSig_vs,     // void (LPTSTR)       WM_DEVMODECHANGE
    AfxSig_bwd,    // BOOL (UINT, DWORD_PTR) WM_DEVICECHANGE
};

union AfxHandler {
    void (CCmdTarget::*cmd)();
    void (CCmdTarget::*notify)(NMHDR *, LRESULT *);
    void (CWnd::*vv)();
    void (CWnd::*vwl)(UINT, LPARAM);
    HCURSOR (CWnd::*hv)();
    void (CWnd::*vs)(LPTSTR);
    BOOL (CWnd::*bwd)(UINT, DWORD_PTR);
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;   // notification code of WM_COMMAND and WM_NOTIFY entries
    UINT nID;     // first and last control id of WM_COMMAND and WM_NOTIFY entries
    UINT nLastID;
    AfxSig nSig;
    AfxHandler pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP *(*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY *lpEntries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget &) = delete;
    CCmdTarget &operator=(const CCmdTarget &) = delete;
    virtual ~CCmdTarget() = default;

    // The first entry, from the most derived map up, that accepts the message;
    // null when none does.
    const AFX_MSGMAP_ENTRY *FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
    static const AFX_MSGMAP *GetThisMessageMap();
    virtual const AFX_MSGMAP *GetMessageMap() const;
};
