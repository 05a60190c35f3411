#pragma once
// Private to the MFC stand-in: what an HICON holds.
#include "platform/mfc/AfxDefs.h"

#include <QIcon>

struct AfxIconHandle {
    QIcon icon;
};
