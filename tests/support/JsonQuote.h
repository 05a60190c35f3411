// A text as a JSON string literal, for the peers' configuration files.
#pragma once

#include <cstdio>
#include <string>

namespace zdtest {

// Quotes and backslashes escaped, control bytes as \u00XX. With
// escapeHighBytes every byte from 0x7F up is written as \u00XX too, which
// hands the peer the bytes as Latin-1 characters; without it UTF-8 passes as is.
inline std::string jsonQuote(const std::string &text, bool escapeHighBytes = false)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (escapeHighBytes && c >= 0x7F)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace zdtest
