#pragma once
// GetLocaleInfoW for the one query the application makes: the English name of the
// user's language, taken from the POSIX locale settings (LC_ALL, then LC_MESSAGES,
// then LANG; the first that is set and not empty wins).
#include "platform/win32/WinTypes.h"

#include <string>

namespace win32 {

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;

// Writes the answer with its terminating zero into data (cchData characters) and
// returns the characters written; with cchData 0 returns the size needed. 0 on
// failure (unknown type, or a buffer too small), with the last error set.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

// English name of the language of a POSIX locale name ("ko_KR.UTF-8" -> "Korean");
// "English" for C, POSIX, an empty name and languages we do not know.
std::wstring englishLanguageName(const std::string &localeName);

// The locale name that decides the user's language, by the precedence above.
std::string userLocaleName();

} // namespace win32
