#pragma once
// Pictures of a window, as the screen would show it: for tests and for
// screenshots in the build folder.
#include <cstdint>
#include <string>
#include <vector>

class CWnd;

struct AfxWindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // ARGB, row by row

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// With withControls false only the window's own painting is captured.
AfxWindowImage AfxCaptureWindow(CWnd *wnd, bool withControls = true);
bool AfxSaveWindowImage(CWnd *wnd, const std::string &pngPath);
