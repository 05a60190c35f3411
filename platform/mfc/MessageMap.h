#pragma once
// The message-map macros. A class declares DECLARE_MESSAGE_MAP() and its source
// lists the entries between BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP().
#include "platform/mfc/CmdTarget.h"

#define DECLARE_MESSAGE_MAP()                                                                        \
protected:                                                                                           \
    static const AFX_MSGMAP *GetThisMessageMap();                                                    \
    const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                       \
    const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); }               \
    const AFX_MSGMAP *theClass::GetThisMessageMap()                                                  \
    {                                                                                                \
        using ThisClass [[maybe_unused]] = theClass;                                                 \
        using TheBaseClass = baseClass;                                                              \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                            \
    {0, 0, 0, 0, AfxSig_end, {}}};                                                                   \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};   \
    return &messageMap;                                                                              \
    }

#define AFX_WM_ENTRY(message, sig, member, type, fn)                                                 \
    {message, 0, 0, 0, sig, {.member = static_cast<type>(&ThisClass::fn)}},

#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AfxSig_vv, vv, void (CWnd::*)(), OnPaint)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AfxSig_vv, vv, void (CWnd::*)(), OnClose)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_QUERYDRAGICON() AFX_WM_ENTRY(WM_QUERYDRAGICON, AfxSig_hv, hv, HCURSOR (CWnd::*)(), OnQueryDragIcon)
#define ON_WM_DEVMODECHANGE() AFX_WM_ENTRY(WM_DEVMODECHANGE, AfxSig_vs, vs, void (CWnd::*)(LPTSTR), OnDevModeChange)
#define ON_WM_DEVICECHANGE() AFX_WM_ENTRY(WM_DEVICECHANGE, AfxSig_bwd, bwd, BOOL (CWnd::*)(UINT, DWORD_PTR), OnDeviceChange)

#define ON_CONTROL(code, id, fn)                                                                     \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd, \
     {.cmd = static_cast<void (CCmdTarget::*)()>(&ThisClass::fn)}},
#define ON_COMMAND(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)

#define ON_NOTIFY(code, id, fn)                                                                      \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_notify, \
     {.notify = static_cast<void (CCmdTarget::*)(NMHDR *, LRESULT *)>(&ThisClass::fn)}},
