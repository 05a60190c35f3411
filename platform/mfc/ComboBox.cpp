/*
 * Maps list and selection calls onto the QComboBox behind the handle. The handle is looked up and
 * cast on each call, so an unbound or differently typed widget is noticed every time. Changes made
 * from code block the widget's signals.
 */
#include "platform/mfc/ComboBox.h"

#include "platform/mfc/QtBridge.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

QComboBox *comboOf(QWidget *widget) { return qobject_cast<QComboBox *>(widget); }

} // namespace

int CComboBox::AddString(LPCTSTR text)
{
    QComboBox *combo = comboOf(GetSafeHwnd());
    if (!combo)
        return CB_ERR;
    // Qt may select the first item added to an empty box; the blocker keeps that change silent.
    QSignalBlocker quiet(combo);
    combo->addItem(afx::toQString(text));
    return combo->count() - 1;
}

int CComboBox::GetCount() const
{
    QComboBox *combo = comboOf(GetSafeHwnd());
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    QComboBox *combo = comboOf(GetSafeHwnd());
    // Qt reports no selection as index -1, which becomes CB_ERR here.
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    QComboBox *combo = comboOf(GetSafeHwnd());
    if (!combo)
        return CB_ERR;
    bool valid = index >= 0 && index < combo->count();
    QSignalBlocker quiet(combo);
    combo->setCurrentIndex(valid ? index : -1);
    return valid ? index : CB_ERR;
}

int CComboBox::GetLBText(int index, CString &text) const
{
    QComboBox *combo = comboOf(GetSafeHwnd());
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    text = afx::fromQString(combo->itemText(index));
    return text.GetLength();
}
