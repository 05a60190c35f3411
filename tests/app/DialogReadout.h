#pragma once
// The main dialog's lists as a user sees them, and a country chosen as a user
// chooses it.
#include "platform/mfc/Afx.h"

#include <string>
#include <vector>

namespace apptest {

// The rows of the update list (control 1016).
std::vector<std::wstring> updateListRows(const CWnd &dialog);
// The lines of the country combo box (control 1010).
std::vector<std::wstring> countryLines(const CWnd &dialog);
// Selects a line of the combo box and sends the selection-change notification.
void chooseCountry(CWnd &dialog, int line);

} // namespace apptest
