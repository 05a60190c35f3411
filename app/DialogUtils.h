#pragma once
// Text conversions, path and folder tests, folder creation and the message pump
// that the dialog's operations share. The conversions return owned strings, so
// a second call never changes the result of the first.
#include "platform/mfc/CString.h"

#include <string>
#include <vector>

std::string WideToUtf8Static(const wchar_t *text);
std::string WideToAnsiStatic(const CString &text);
CString AnsiToWideStatic(const char *text);
// Through the C library's multibyte conversion of the current C locale; text
// that does not convert gives an empty result.
CString MultiByteToWideStatic(const char *text);

// Drive and folder of a path, as _splitpath parts them ("E:\a\b.txt" -> "E:\a\").
CString GetFolderOfPath(const CString &path, bool upperCase);
// 1 when the file or folder of exactly this name exists ('/' and '\' both separate).
int PathExists(const CString &path);
// 1 when the folder, or the drive root, exists.
int FolderExists(const CString &path);
// Creates the missing folders of a path up to its last '\'; 1 on success.
// made, when given, gets each folder created, outermost first.
int CreateFolderChain(const CString &path, std::vector<CString> *made = nullptr);
// Removes the folders of such a list that are (still) empty, innermost first.
void RemoveFoldersIfEmpty(const std::vector<CString> &made);

// Dispatches the waiting messages and returns when the queue is empty.
void PumpMessages();
