#pragma once
// The application's resources (dialog templates in dialog units, string table,
// icons) as static tables the application hands to the framework at start.
#include "platform/mfc/AfxDefs.h"

#include <span>

enum class AfxControlClass { Button, Static, ComboBox, ListView, Progress };

// One control of a template; rectangles are in dialog units. An icon static
// (SS_ICON) names its icon resource as "#<id>".
struct AfxDialogItem {
    UINT id;
    AfxControlClass kind;
    const wchar_t *text;
    DWORD style;
    short x, y, cx, cy;
};

struct AfxDialogResource {
    UINT id;
    const wchar_t *caption;
    DWORD style;
    DWORD exStyle;
    short cx, cy;
    const wchar_t *fontName;
    int pointSize;
    int weight;
    std::span<const AfxDialogItem> items;
};

struct AfxStringResource {
    UINT id;
    const wchar_t *text;
};

// An icon drawn by code: render fills size x size ARGB pixels (not premultiplied).
struct AfxIconResource {
    UINT id;
    std::span<const int> sizes;
    void (*render)(int size, uint32_t *argb);
};

struct AfxResourceTable {
    std::span<const AfxDialogResource> dialogs;
    std::span<const AfxStringResource> strings;
    std::span<const AfxIconResource> icons;
};

void AfxSetResourceTable(const AfxResourceTable *table);
const AfxDialogResource *AfxFindDialogResource(UINT id);
const wchar_t *AfxFindStringResource(UINT id);
const AfxIconResource *AfxFindIconResource(UINT id);
