#include "app/ResponseTokenizer.h"

#include "core/strings/CStrings.h"
#include "platform/win32/PathTranslate.h"

#include <optional>

namespace {

// Brackets inside a quoted value are text, not structure.
template <typename Char>
std::basic_string<Char> insertArrayCommas(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    if (text.empty())
        return out;
    out.reserve(text.size() + text.size() / 4 + 1);
    bool outside = true;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        Char c = text[i], next = text[i + 1];
        out.push_back(c);
        if (c == Char('"'))
            outside = !outside;
        else if (outside && ((c == Char('[') && next == Char('{')) || (c == Char('}') && next == Char(']')) || c == Char(']')))
            out.push_back(Char(','));
    }
    out.push_back(text.back());
    return out;
}

template <typename Char>
std::basic_string<Char> insertQuoteCommas(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    if (text.empty())
        return out;
    out.reserve(text.size() * 2);
    bool outside = true;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        Char c = text[i];
        if (c != Char('"')) {
            out.push_back(c);
        } else if (outside) {
            out.push_back(Char(','));
            out.push_back(c);
            outside = false;
        } else {
            out.push_back(c);
            out.push_back(Char(','));
            outside = true;
        }
    }
    return out;
}

// Tokens between the delimiters ":,\r\n\t ": runs of delimiters give no empty
// tokens. A quoted string is one token up to its closing quote, so that a change
// note keeps its blanks, colons and commas. An unquoted value that ends an object
// ("null}", "12}") gives up its brace as a token of its own, so that the object
// still ends there.
class Tokens {
public:
    explicit Tokens(std::string_view text) : m_text(text) {}

    std::optional<std::string_view> next()
    {
        constexpr std::string_view delimiters = ":,\r\n\t ";
        size_t start = m_text.find_first_not_of(delimiters, m_at);
        if (start == std::string_view::npos)
            return std::nullopt;
        size_t closing = m_text[start] == '"' ? m_text.find('"', start + 1) : std::string_view::npos;
        size_t end = closing != std::string_view::npos ? closing + 1 : m_text.find_first_of(delimiters, start);
        m_at = end == std::string_view::npos ? m_text.size() : end;
        if (m_at - start > 1 && m_text[m_at - 1] == '}' && m_text[start] != '"')
            --m_at;
        return m_text.substr(start, m_at - start);
    }

    // Reads tokens from the current one on until one equals the wanted text.
    std::optional<std::string_view> seek(std::optional<std::string_view> token, std::string_view wanted)
    {
        while (token && *token != wanted)
            token = next();
        return token;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// An unquoted token of \uXXXX groups: at most 127 UTF-16 units. A character that
// is not a hex digit shifts the unit without adding to it.
CString decodeUnicodeEscapes(std::string_view token)
{
    std::u16string units;
    size_t at = 2;
    while (units.size() < 127) {
        uint32_t unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            int value = at + k < token.size() ? hexDigitValue(token[at + k]) : -1;
            unit = (unit << 4) + static_cast<uint32_t>(value < 0 ? 0 : value);
        }
        units.push_back(static_cast<char16_t>(unit));
        if (at + 4 >= token.size() || token[at + 4] != '\\')
            break;
        at += 6;
    }
    CString text;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (high || low) {
            c = 0xFFFD;
        }
        text += static_cast<wchar_t>(c);
    }
    return text;
}

// Answers arrive as UTF-8 text (see PostUpdateRequest).
CString plainValue(std::string_view token)
{
    CString value(win32::wideFromUtf8(std::string(token)).c_str());
    value.Remove(L'\\');
    value.Remove(L'"');
    return value.IsEmpty() || value == L"null" ? CString(L" ") : value;
}

std::string quoted(std::string_view name)
{
    std::string text;
    text.reserve(name.size() + 2);
    text.push_back('"');
    text.append(name);
    text.push_back('"');
    return text;
}

} // namespace

std::string InsertArrayCommas(std::string_view text) { return insertArrayCommas(text); }
std::u16string InsertArrayCommasW(std::u16string_view text) { return insertArrayCommas(text); }
std::string InsertQuoteCommas(std::string_view text) { return insertQuoteCommas(text); }
std::u16string InsertQuoteCommasW(std::u16string_view text) { return insertQuoteCommas(text); }

void ExtractJsonMember(std::string_view prepared, std::string_view arrayName, std::string_view memberName,
                       CStringArray &out)
{
    const std::string array = quoted(arrayName), member = quoted(memberName);
    Tokens tokens(prepared);
    std::optional<std::string_view> token = tokens.seek(tokens.next(), array);
    while (token && *token != "]") {
        token = tokens.seek(token, "{");
        if (!token)
            return;
        token = tokens.seek(tokens.next(), member);
        std::optional<std::string_view> value = token ? tokens.next() : std::nullopt;
        if (!value)
            return;
        bool escapes = value->size() >= 2 && (*value)[0] == '\\' && (*value)[1] == 'u';
        out.Add(escapes ? decodeUnicodeEscapes(*value) : plainValue(*value));
        // On to the token after the object's closing brace (the value itself counts).
        for (token = value; token;) {
            bool closing = *token == "}";
            token = tokens.next();
            if (closing)
                break;
        }
    }
}

void ExtractAnswerMember(std::string_view answer, std::string_view arrayName, std::string_view memberName,
                         CStringArray &out)
{
    ExtractJsonMember(InsertQuoteCommas(InsertArrayCommas(answer)), arrayName, memberName, out);
}
