#pragma once
// Device contexts: CPaintDC draws into the window being painted (inside its
// WM_PAINT); outside a paint it draws nothing.
#include "platform/mfc/AfxDefs.h"

class CWnd;

class CDC {
public:
    CDC() = default;
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;
    virtual ~CDC() = default;

    HDC GetSafeHdc() { return reinterpret_cast<HDC>(this); }
    static CDC *FromHandle(HDC dc) { return reinterpret_cast<CDC *>(dc); }

    BOOL DrawIcon(int x, int y, HICON icon);
    void FillBackground(const RECT &rect);

protected:
    void *m_painter = nullptr; // the toolkit's painter of the current paint
    CWnd *m_wnd = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd *wnd);
};
