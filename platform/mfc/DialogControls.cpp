/*
 * Turns template items into Qt widgets and wires their signals to parent notifications.
 * createDialogControl picks a factory by control class, then stores the id and style on the widget
 * and applies geometry, enabled state, focus and visibility in one place. The stored style matters
 * later: radio grouping reads WS_GROUP from it at click time. Sizes go from dialog units to pixels
 * through DialogUnits, whose base values are measured from the dialog's font.
 */
#include "platform/mfc/DialogControls.h"

#include "platform/mfc/Icon.h"
#include "platform/mfc/IconHandle.h"
#include "platform/mfc/QtBridge.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cwchar>

namespace afx {

namespace {

// Scales in 64 bits and rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives (42 + 2) / 4 =
// 11, and -7 gives -11. The denominator must be positive.
int mulDiv(int value, int numerator, int denominator)
{
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// The radio buttons of the group a radio belongs to: from the control that starts
// the group (WS_GROUP) up to the next control that starts one.
QList<QAbstractButton *> radioGroup(QWidget *radio)
{
    // Direct children come in the order they were added, which is the template order that WS_GROUP
    // relies on.
    QList<QWidget *> controls = radio->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // With radios A (WS_GROUP), B, C and then a button D (WS_GROUP), a click on C moves first back
    // to A and leaves last at C, because D starts a new group. Without any WS_GROUP the range
    // covers all the children.
    qsizetype at = controls.indexOf(radio), first = at, last = at;
    while (first > 0 && !(styleOf(controls[first]) & WS_GROUP))
        --first;
    while (last + 1 < controls.size() && !(styleOf(controls[last + 1]) & WS_GROUP))
        ++last;
    QList<QAbstractButton *> group;
    for (qsizetype i = first; i <= last; ++i)
        if (auto *peer = qobject_cast<QRadioButton *>(controls[i]))
            group.append(peer);
    return group;
}

// Windows' progress bar asks its parent about drawing; the stand-in tells the
// parent at each paint.
class CustomDrawNotifier : public QObject {
public:
    using QObject::QObject;

protected:
    // Runs before the bar handles its paint event, so the parent is told first.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            NMCUSTOMDRAW draw{};
            draw.hdr.code = NM_CUSTOMDRAW;
            draw.dwDrawStage = CDDS_PREPAINT;
            notifyParent(static_cast<QWidget *>(watched), draw.hdr);
        }
        // Returning false lets the bar go on to paint itself.
        return false;
    }
};

QWidget *createButton(QWidget *dialog, const AfxDialogItem &item)
{
    QString text = toQString(item.text);
    switch (item.style & BS_TYPEMASK) {
    case BS_GROUPBOX: return new QGroupBox(text, dialog);
    case BS_AUTORADIOBUTTON: {
        auto *radio = new QRadioButton(text, dialog);
        // Qt's own exclusivity would span all sibling radios and ignore WS_GROUP.
        radio->setAutoExclusive(false);
        QObject::connect(radio, &QAbstractButton::clicked, radio, [radio] {
            // Without auto-exclusion a click on a checked radio unchecks it, so the clicked one is
            // set again here. This comes before the notification, so a handler sees the final
            // state; setChecked does not emit clicked, so the loop cannot re-enter.
            for (QAbstractButton *peer : radioGroup(radio))
                peer->setChecked(peer == radio);
            notifyParent(radio, BN_CLICKED);
        });
        return radio;
    }
    default: {
        auto *button = new QPushButton(text, dialog);
        button->setProperty("afxButton", true);
        button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        button->setAutoDefault(false);
        QObject::connect(button, &QAbstractButton::clicked, button, [button] { notifyParent(button, BN_CLICKED); });
        return button;
    }
    }
}

QWidget *createStatic(QWidget *dialog, const AfxDialogItem &item)
{
    auto *label = new QLabel(dialog);
    if ((item.style & SS_TYPEMASK) == SS_ICON) {
        const wchar_t *name = item.text ? item.text : L"";
        // An icon's text is a resource id in decimal after a hash sign: "#128" loads icon 128.
        // Other text, or an unknown id, leaves the label empty.
        HICON icon = name[0] == L'#' ? AfxLoadIconResource(static_cast<UINT>(std::wcstoul(name + 1, nullptr, 10))) : nullptr;
        int size = GetSystemMetrics(SM_CXICON);
        if (icon)
            label->setPixmap(icon->icon.pixmap(size, size));
        return label;
    }
    // Plain text keeps Qt from reading markup in the caption.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(toQString(item.text));
    DWORD type = item.style & SS_TYPEMASK;
    Qt::Alignment horizontal = type == SS_RIGHT ? Qt::AlignRight : type == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

QWidget *createComboBox(QWidget *dialog, const AfxDialogItem &item)
{
    auto *combo = new QComboBox(dialog);
    // The low two style bits hold the combo box type; only CBS_DROPDOWN gets an edit field.
    combo->setEditable((item.style & 0x3) == CBS_DROPDOWN);
    if (item.text)
        combo->setEditText(toQString(item.text));
    // Qt emits activated only for a choice made by the user, so SetCurSel from code sends no
    // notification.
    QObject::connect(combo, &QComboBox::activated, combo, [combo] { notifyParent(combo, CBN_SELCHANGE); });
    return combo;
}

QWidget *createListView(QWidget *dialog, const AfxDialogItem &item)
{
    auto *list = new QTreeWidget(dialog);
    list->setRootIsDecorated(false);
    list->header()->setStretchLastSection(false); // columns keep the widths they are given
    // The single blank column is a placeholder that CListCtrl's first InsertColumn takes over.
    list->setColumnCount(1);
    list->setHeaderLabels({QString()});
    list->header()->setVisible(!(item.style & LVS_NOCOLUMNHEADER));
    list->setFrameShape((item.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [list] {
        NMLISTVIEW change{};
        change.hdr.code = LVN_ITEMCHANGED;
        // The row is -1 when the list has no current item.
        change.iItem = list->currentIndex().row();
        change.uChanged = LVIF_STATE;
        change.uNewState = LVIS_SELECTED;
        notifyParent(list, change.hdr);
    });
    return list;
}

QWidget *createProgress(QWidget *dialog)
{
    auto *bar = new QProgressBar(dialog);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    // The bar is the filter's parent and deletes it along with itself.
    bar->installEventFilter(new CustomDrawNotifier(bar));
    return bar;
}

} // namespace

QRect DialogUnits::toPixels(int x, int y, int cx, int cy) const
{
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. With a base of 6 by 13, a 50 by 14 control becomes 75 by 23 pixels (22.75 rounded
    // up).
    return QRect(mulDiv(x, baseX, 4), mulDiv(y, baseY, 8), mulDiv(cx, baseX, 4), mulDiv(cy, baseY, 8));
}

QFont dialogFont(const AfxDialogResource &resource)
{
    QFont font(toQString(resource.fontName ? resource.fontName : L"MS Shell Dlg"));
    // Missing template values fall back to 8 points and, below, to weight 400.
    font.setPointSize(resource.pointSize > 0 ? resource.pointSize : 8);
    font.setWeight(static_cast<QFont::Weight>(resource.weight > 0 ? resource.weight : 400));
    return font;
}

DialogUnits dialogUnits(const QFont &font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string has 52 letters, so this is their average width rounded: an advance of 330 gives
    // 330 / 26 = 12, then (12 + 1) / 2 = 6.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QWidget *createDialogControl(QWidget *dialog, const AfxDialogItem &item, const DialogUnits &units)
{
    QWidget *widget = nullptr;
    switch (item.kind) {
    case AfxControlClass::Button: widget = createButton(dialog, item); break;
    case AfxControlClass::Static: widget = createStatic(dialog, item); break;
    case AfxControlClass::ComboBox: widget = createComboBox(dialog, item); break;
    case AfxControlClass::ListView: widget = createListView(dialog, item); break;
    case AfxControlClass::Progress: widget = createProgress(dialog); break;
    }
    // Stored before the dialog is used, since radioGroup and the notifications work from these
    // values.
    setControlData(widget, item.id, item.style | WS_CHILD);
    QRect rect = units.toPixels(item.x, item.y, item.cx, item.cy);
    // A drop-down's template height includes its list; the closed box is one line.
    if (item.kind == AfxControlClass::ComboBox)
        rect.setHeight(widget->sizeHint().height());
    widget->setGeometry(rect);
    widget->setEnabled(!(item.style & WS_DISABLED));
    widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    // An explicit hide is needed, as Qt otherwise shows a child together with its parent.
    if (!(item.style & WS_VISIBLE))
        widget->hide();
    return widget;
}

} // namespace afx
