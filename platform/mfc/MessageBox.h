#pragma once
// AfxMessageBox goes through a replaceable hook: by default a modal message box
// of the toolkit (its own loop keeps dispatching messages); tests put in a
// recorder that answers at once. With ZANDREL_MESSAGE_LOG set, every box's text
// is also appended to the file it names.
#include "platform/mfc/CString.h"

#include <functional>

using AfxMessageBoxHook = std::function<int(const CString &text, UINT type)>;

// Installs the hook (an empty one restores the default) and returns the previous.
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);

int AfxMessageBox(LPCTSTR text, UINT type = 0, UINT helpId = 0);
