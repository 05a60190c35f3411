#pragma once
// The process's ANSI and OEM code pages and the two Win32 conversions between
// them (or UTF-8) and wide text. Narrow text is UTF-8 by default (ANSI page 65001);
// ZANDREL_ANSI_CODEPAGE and ZANDREL_OEM_CODEPAGE change the pages, read at each
// call. Conversions know UTF-8 and every page the library has a stored table
// for (the ANSI and OEM pages among them); other pages fail.
#include "platform/win32/WinTypes.h"

namespace win32 {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;

UINT GetACP();
UINT GetOEMCP();

// Like Win32: a source length of -1 converts through the terminating zero and
// counts it; a destination size of 0 returns the size needed. 0 on failure (an
// unsupported page, or a destination too small), with the last error set.
// Wide text is UTF-32; bytes that do not decode become U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char *source, int sourceLength,
                        wchar_t *dest, int destSize);
// Characters a page cannot hold become defaultChar (or '?'); *usedDefault tells.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t *source, int sourceLength,
                        char *dest, int destSize, const char *defaultChar, BOOL *usedDefault);

} // namespace win32
