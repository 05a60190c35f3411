#include "text/HtmlScan.h"

#include <strings.h>

#include "core/strings/ParseEngine.h"

namespace htmlscan {

size_t findNoCase(const std::string &text, const char *needle, size_t from)
{
    if (from > text.size())
        return std::string::npos;
    if (!*needle)
        return from;
    const char *hit = ParseEngine::findNoCase(text.c_str() + from, needle);
    return hit ? size_t(hit - text.c_str()) : std::string::npos;
}

bool equalsNoCase(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

size_t toUnquotedClose(const std::string &text, size_t from)
{
    if (from >= text.size())
        return text.size();
    return size_t(ParseEngine::unquotedStop(text.c_str() + from, '>') - text.c_str());
}

std::string trimmed(const std::string &s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace htmlscan
