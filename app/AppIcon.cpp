#include "app/AppIcon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kTransparent = 0x00000000;
constexpr uint32_t kGreen = 0xFF2E8B3A;
constexpr uint32_t kGreenEdge = 0xFF1B5E24;
constexpr uint32_t kPole = 0xFFF4F4F4;
constexpr uint32_t kFlag = 0xFFD7263D;
constexpr uint32_t kHole = 0xFF101010;

// Colour of one pixel, in units of the icon's size (0..1 across).
uint32_t pixelAt(double x, double y)
{
    double dx = x - 0.5, dy = y - 0.5;
    double radius = std::sqrt(dx * dx + dy * dy);
    bool pole = x >= 0.46 && x <= 0.52 && y >= 0.18 && y <= 0.78;
    bool flag = x > 0.52 && y >= 0.18 && y <= 0.42 && (x - 0.52) <= 0.28 * (1.0 - std::abs(y - 0.30) / 0.12);
    bool hole = std::pow((x - 0.49) / 0.12, 2) + std::pow((y - 0.80) / 0.04, 2) <= 1.0;
    if (flag)
        return kFlag;
    if (pole)
        return kPole;
    if (hole)
        return kHole;
    if (radius <= 0.44)
        return kGreen;
    if (radius <= 0.48)
        return kGreenEdge;
    return kTransparent;
}

} // namespace

void RenderAppIcon(int size, uint32_t *argb)
{
    if (size <= 0 || !argb)
        return;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            argb[y * size + x] = pixelAt((x + 0.5) / size, (y + 0.5) / size);
}
