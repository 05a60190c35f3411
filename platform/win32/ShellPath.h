#pragma once
// The shell's path helpers on wide path buffers of MAX_PATH characters; only '\'
// separates, as for the shell.
#include "platform/win32/WinTypes.h"

namespace win32 {

// Cuts the last component and its separator ("E:\a\b.txt" -> "E:\a",
// "E:\b.txt" -> "E:\"); TRUE when something was removed.
BOOL PathRemoveFileSpecW(LPWSTR path);

// Replaces the extension of the last component (from its last '.') with ext,
// which carries its own dot, or appends ext when there is none. FALSE, with the
// path unchanged, when the result would not fit MAX_PATH.
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext);

} // namespace win32
