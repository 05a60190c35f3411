/*
 * Reads the dialog's list and combo box into plain strings, line by line from 0, and plays a
 * user's choice of a country as a selection followed by its notification.
 */
#include "DialogReadout.h"

#include "app/Resource.h"

namespace apptest {

std::vector<std::wstring> updateListRows(const CWnd &dialog)
{
    auto &list = static_cast<CListCtrl &>(*dialog.GetDlgItem(IDC_LIST_UPDATE));
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(list.GetItemText(i, 0).str());
    return rows;
}

std::vector<std::wstring> countryLines(const CWnd &dialog)
{
    auto &combo = static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY));
    std::vector<std::wstring> lines;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString line;
        combo.GetLBText(i, line);
        lines.push_back(line.str());
    }
    return lines;
}

void chooseCountry(CWnd &dialog, int line)
{
    static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY)).SetCurSel(line);
    // SetCurSel() itself sends no CBN_SELCHANGE, so without this message the dialog would not act
    // on the new line.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_COUNTRY, CBN_SELCHANGE));
}

} // namespace apptest
