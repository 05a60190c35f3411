#include "platform/mfc/PaintDC.h"

#include "platform/mfc/Icon.h"
#include "platform/mfc/IconHandle.h"
#include "platform/mfc/WindowHost.h"
#include "platform/mfc/Wnd.h"

#include <QPainter>

CPaintDC::CPaintDC(CWnd *wnd)
{
    m_wnd = wnd;
    auto *host = wnd ? dynamic_cast<afx::WindowHost *>(wnd->GetSafeHwnd()) : nullptr;
    m_painter = host ? host->activePainter() : nullptr;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    auto *painter = static_cast<QPainter *>(m_painter);
    if (!painter || !icon)
        return FALSE;
    int size = GetSystemMetrics(SM_CXICON);
    painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return TRUE;
}

void CDC::FillBackground(const RECT &rect)
{
    auto *painter = static_cast<QPainter *>(m_painter);
    auto *widget = m_wnd ? m_wnd->GetSafeHwnd() : nullptr;
    if (painter && widget)
        painter->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                          widget->palette().window());
}
