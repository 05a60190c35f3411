#pragma once
// Name matchers, ASCII case ignored.
//
// windowsWildcardMatch reads a pattern as the Windows directory search does:
// '*' any run of characters, '?' exactly one, and "*.*" matching every name
// (with or without a dot). starWildcardMatch knows only '*'; every other
// character matches itself (the include and exclude lists of the scanners).
#include <string_view>

bool windowsWildcardMatch(std::string_view name, std::string_view pattern);
bool starWildcardMatch(std::string_view name, std::string_view pattern);
