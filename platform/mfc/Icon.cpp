/*
 * Loads icons by drawing each listed size through the resource's render function and collecting
 * the pixmaps in one QIcon. Handles are cached by id in a map that is never destroyed, so a handle
 * can be kept without releasing it. AfxIconPixels goes the other way and reads an icon back as
 * ARGB values.
 */
#include "platform/mfc/Icon.h"

#include "platform/mfc/IconHandle.h"
#include "platform/mfc/QtBridge.h"
#include "platform/mfc/Resources.h"

#include <QImage>
#include <QPixmap>

#include <map>

namespace {

QImage renderImage(const AfxIconResource &resource, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    std::vector<uint32_t> argb(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    // The renderer fills size * size values row by row, so pixel (x, y) is at y * size + x.
    resource.render(size, argb.data());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, argb[static_cast<size_t>(y * size + x)]);
    return image;
}

} // namespace

HICON AfxLoadIconResource(UINT id)
{
    static auto &loaded = *new std::map<UINT, AfxIconHandle *>; // icons live as long as the process
    if (auto it = loaded.find(id); it != loaded.end())
        return it->second;
    const AfxIconResource *resource = AfxFindIconResource(id);
    // A failed lookup is not cached and is tried again on the next call.
    if (!resource || !resource->render)
        return nullptr;
    // QPixmap needs a running GUI application object.
    afx::ensureApplication();
    auto *handle = new AfxIconHandle;
    for (int size : resource->sizes)
        if (size > 0 && size <= 1024)
            handle->icon.addPixmap(QPixmap::fromImage(renderImage(*resource, size)));
    loaded.emplace(id, handle);
    return handle;
}

std::vector<uint32_t> AfxIconPixels(HICON icon, int size)
{
    if (!icon || size <= 0)
        return {};
    QImage image = icon->icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    // QIcon may return a pixmap smaller than requested, so it is stretched to the size the loop
    // below reads.
    image = image.scaled(size, size);
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}
