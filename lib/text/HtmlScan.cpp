#include "text/HtmlScan.h"

#include <cstring>
#include <strings.h>

namespace htmlscan {

size_t findNoCase(const std::string &text, const char *needle, size_t from)
{
    const size_t m = std::strlen(needle);
    for (size_t i = from; i + m <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, needle, m) == 0)
            return i;
    return std::string::npos;
}

bool equalsNoCase(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

size_t toUnquotedClose(const std::string &text, size_t from)
{
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    const size_t plain = text.find('>', from);
    return plain == std::string::npos ? text.size() : plain;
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
