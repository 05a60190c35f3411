#pragma once
// Names and device places of the files of the file list. Values from the server
// become parts of device paths, so each is checked: codes hold letters, digits,
// '_' and '-' only, names also '.', never "..", and every path stays below the
// device's top folder.
#include "app/FileList.h"

#include <cstdint>
#include <optional>

// _wtol of the Windows run time: leading blanks, a sign and digits; 32-bit,
// clamped on overflow; 0 without digits.
int32_t WideToLong(const CString &text);

// The version as it stands in file names: four digits for model 1, three for model 2.
CString VersionText(int32_t version, char modelDigit);

// The server's file name of an entry; empty when the table gives none. Nothing
// when the entry's codes cannot safely name a file.
std::optional<CString> BuildFileName(const FileList &list, int index, char modelDigit);

// Where the device keeps the entry's file (the path whose extension is searched),
// below the top folder of the current device; nothing when the values are unsafe
// or there is no device. currentCountry names the course folder of country files.
std::optional<CString> InstalledSearchPath(const FileList &list, int index, const CString &fileName,
                                           const CString &currentCountry);

bool IsSafeCode(const CString &code);
bool IsSafeFileName(const CString &name);
// The path lies below "X:\<top folder>\" of the current device, without ".." or '/'.
bool IsUnderTopFolder(const CString &path);

// What the update list shows for an entry it skipped.
CString DescribeEntry(const FileList &list, int index);
