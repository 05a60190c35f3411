/*
 * Presents a QTreeWidget as a flat report list, with top-level items as rows. The number of
 * inserted columns is kept in a property on the widget, because Qt's own count includes the
 * placeholder column a new list starts with. Column queries check against that property, so the
 * placeholder is not reported.
 */
#include "platform/mfc/ListCtrl.h"

#include "platform/mfc/QtBridge.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

QTreeWidget *listOf(QWidget *widget) { return qobject_cast<QTreeWidget *>(widget); }

// A new list has one unnamed column that the first InsertColumn takes over.
constexpr const char *kColumnsProperty = "afxColumns";

// A property that was never set converts to 0.
int columnsInserted(const QTreeWidget *list) { return list->property(kColumnsProperty).toInt(); }

} // namespace

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width)
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    int count = list ? columnsInserted(list) : 0;
    if (!list || column < 0)
        return -1;
    // An index past the end appends: with 2 columns, inserting at 7 returns 2.
    int at = column > count ? count : column;
    QTreeWidgetItem *header = list->headerItem();
    // The first insertion reuses the placeholder, so Qt's column count stays at 1.
    if (count > 0) {
        list->setColumnCount(count + 1);
        // Headings shift right starting from the last, so none is overwritten before it is copied.
        // With count 3 and at 1, heading 2 moves to 3, then 1 to 2.
        for (int i = count; i > at; --i)
            header->setText(i, header->text(i - 1));
    }
    header->setText(at, afx::toQString(heading));
    // Every format other than LVCFMT_LEFT is aligned right.
    header->setTextAlignment(at, format == LVCFMT_LEFT ? Qt::AlignLeft : Qt::AlignRight);
    list->setProperty(kColumnsProperty, count + 1);
    // A negative width keeps the width Qt chose.
    if (width >= 0)
        list->setColumnWidth(at, width);
    return at;
}

int CListCtrl::GetColumnCount() const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    return list ? columnsInserted(list) : 0;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    return list && column >= 0 && column < columnsInserted(list) ? list->columnWidth(column) : 0;
}

CString CListCtrl::GetColumnHeading(int column) const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    if (!list || column < 0 || column >= columnsInserted(list))
        return {};
    return afx::fromQString(list->headerItem()->text(column));
}

BOOL CListCtrl::IsHeaderVisible() const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    // isHidden reads the header's own flag, so the answer holds even while the dialog is not on
    // screen; isVisible would depend on the parents.
    return list && !list->header()->isHidden();
}

int CListCtrl::InsertItem(int item, LPCTSTR text)
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    if (!list || item < 0)
        return -1;
    int at = item > list->topLevelItemCount() ? list->topLevelItemCount() : item;
    auto *row = new QTreeWidgetItem;
    row->setText(0, afx::toQString(text));
    // The list takes ownership of the row here.
    list->insertTopLevelItem(at, row);
    return at;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    if (!list)
        return FALSE;
    // Deletes the rows but keeps the columns and their headings.
    list->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    return list ? list->topLevelItemCount() : 0;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    QTreeWidget *list = listOf(GetSafeHwnd());
    // topLevelItem returns null for an index past the last row, which gives an empty string below.
    QTreeWidgetItem *row = list && item >= 0 ? list->topLevelItem(item) : nullptr;
    return row ? afx::fromQString(row->text(subItem)) : CString();
}
