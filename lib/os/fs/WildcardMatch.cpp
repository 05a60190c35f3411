#include "os/fs/WildcardMatch.h"

namespace {

inline char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Greedy match with one backtrack point: the last '*' seen.
bool match(std::string_view name, std::string_view pattern, bool questionIsWild)
{
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && ((questionIsWild && pattern[p] == '?') || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool windowsWildcardMatch(std::string_view name, std::string_view pattern)
{
    if (pattern == "*.*")
        return true;
    return match(name, pattern, true);
}

bool starWildcardMatch(std::string_view name, std::string_view pattern) { return match(name, pattern, false); }
