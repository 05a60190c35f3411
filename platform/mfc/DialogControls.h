#pragma once
// Private to the MFC stand-in: the dialog font, its base units, and the toolkit
// widgets that stand for a template's controls.
#include "platform/mfc/Resources.h"

#include <QFont>

class QWidget;

namespace afx {

struct DialogUnits {
    int baseX; // average character width of the font, as Windows computes it
    int baseY; // character height
    QRect toPixels(int x, int y, int cx, int cy) const;
};

QFont dialogFont(const AfxDialogResource &resource);
DialogUnits dialogUnits(const QFont &font);

// Creates the widget of one template item as a child of the dialog window; its
// notifications reach the dialog as WM_COMMAND and WM_NOTIFY.
QWidget *createDialogControl(QWidget *dialog, const AfxDialogItem &item, const DialogUnits &units);

} // namespace afx
