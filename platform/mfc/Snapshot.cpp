#include "platform/mfc/Snapshot.h"

#include "platform/mfc/Wnd.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

QImage render(CWnd *wnd, bool withControls)
{
    QWidget *widget = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!widget)
        return {};
    QPixmap pixmap(widget->size());
    pixmap.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (withControls)
        flags |= QWidget::DrawChildren;
    widget->render(&pixmap, QPoint(), QRegion(), flags);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

AfxWindowImage AfxCaptureWindow(CWnd *wnd, bool withControls)
{
    QImage image = render(wnd, withControls);
    AfxWindowImage out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(image.pixel(x, y));
    return out;
}

bool AfxSaveWindowImage(CWnd *wnd, const std::string &pngPath)
{
    QImage image = render(wnd, true);
    return !image.isNull() && image.save(QString::fromStdString(pngPath), "PNG");
}
