// Reading what peer programs print: hex, and texts with numbers in them.
#pragma once

#include <string>

#include "tests/support/Command.h"

// Writes two lowercase digits per byte, high half first: 0x1B becomes "1b". Reading through
// unsigned char keeps bytes above 0x7F from giving a negative index.
inline std::string toHex(const void *data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    const auto *p = static_cast<const unsigned char *>(data);
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Takes the digits in pairs and drops an odd one at the end, so "0a1" gives one byte. std::stoi
// throws on a pair such as "zz".
inline std::string fromHex(const std::string &hex)
{
    std::string s;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
}

// Shapes for texts with numbers in them: '9' one digit, '#' a number above 0
// without leading zeros, '@' one ASCII letter, '~' a sign; anything else is itself.
inline bool matchShapeAt(const std::string &text, size_t pos, const std::string &shape, size_t *end = nullptr)
{
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (char c : shape) {
        if (c == '9' || c == '#') {
            // '#' refuses a leading zero, so it accepts "105" but neither "05" nor "0".
            if (!digit(pos) || (c == '#' && text[pos] == '0'))
                return false;
            ++pos;
            // Takes every digit there is and never gives one back, so the shape "#9" cannot match.
            while (c == '#' && digit(pos))
                ++pos;
        } else if (c == '@') {
            // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61).
            if (pos >= text.size() || !((text[pos] | 0x20) >= 'a' && (text[pos] | 0x20) <= 'z'))
                return false;
            ++pos;
        } else if (c == '~') {
            if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
                return false;
            ++pos;
        } else {
            if (pos >= text.size() || text[pos] != c)
                return false;
            ++pos;
        }
    }
    // The end is reported on success only; after a failed match the caller's variable is
    // unchanged.
    if (end)
        *end = pos;
    return true;
}

inline bool matchesShape(const std::string &text, const std::string &shape)
{
    size_t end = 0;
    return matchShapeAt(text, 0, shape, &end) && end == text.size();
}

inline bool containsShape(const std::string &text, const std::string &shape)
{
    // The position after the last character is tried too, so an empty shape is found even in an
    // empty text.
    for (size_t pos = 0; pos <= text.size(); ++pos)
        if (matchShapeAt(text, pos, shape))
            return true;
    return false;
}

inline bool endsWithShape(const std::string &text, const std::string &shape)
{
    // A shape has no fixed length, so every start is tried: "run 105" ends with "#" because the
    // match from position 4 reaches the end.
    for (size_t pos = 0; pos <= text.size(); ++pos) {
        size_t end = 0;
        if (matchShapeAt(text, pos, shape, &end) && end == text.size())
            return true;
    }
    return false;
}
