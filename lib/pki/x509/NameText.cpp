#include "pki/x509/NameText.h"

#include "core/strings/Utf8Codec.h"

namespace {

enum class Form { None, Utf8, Ascii, Latin1, Utf16Be, Utf32Be };

Form formOf(uint32_t tag)
{
    switch (tag) {
    case 12: // UTF8String
        return Form::Utf8;
    case 19: // PrintableString
    case 22: // IA5String
    case 26: // VisibleString
        return Form::Ascii;
    case 20: // TeletexString
        return Form::Latin1;
    case 28: // UniversalString
        return Form::Utf32Be;
    case 30: // BMPString
        return Form::Utf16Be;
    default:
        return Form::None;
    }
}

uint32_t load16(const unsigned char *p) { return uint32_t(p[0]) << 8 | p[1]; }

// A high surrogate and the low one after it as the character they stand for.
uint32_t pairAt(const unsigned char *p, uint32_t left, uint32_t &cp)
{
    if (cp > 0xDBFF || left < 4)
        return 0;
    const uint32_t low = load16(p + 2);
    if (low - 0xDC00 >= 0x400)
        return 0;
    cp = 0x10000 + ((cp & 0x3FF) << 10) + (low - 0xDC00);
    return 4;
}

// Bytes of the character at p (left bytes there, at least one) with its code
// point in cp; 0 when no character of the form starts there.
uint32_t characterAt(Form form, const unsigned char *p, uint32_t left, uint32_t &cp)
{
    switch (form) {
    case Form::Utf8:
        return utf8codec::decodeStandard(p, left, cp);
    case Form::Ascii:
        cp = p[0];
        return cp < 0x80 ? 1 : 0;
    case Form::Latin1:
        cp = p[0];
        return 1;
    case Form::Utf16Be:
        if (left < 2)
            return 0;
        cp = load16(p);
        return cp - 0xD800 >= 0x800 ? 2 : pairAt(p, left, cp);
    default: // UTF-32BE
        if (left < 4)
            return 0;
        cp = load16(p) << 16 | load16(p + 2);
        return cp <= 0x10FFFF && cp - 0xD800 >= 0x800 ? 4 : 0;
    }
}

} // namespace

bool isTextType(uint32_t tag) { return formOf(tag) != Form::None; }

std::optional<std::string> textOf(uint32_t tag, DerSlice content)
{
    const Form form = formOf(tag);
    if (form == Form::None)
        return std::nullopt;
    std::string out;
    for (uint32_t i = 0; i < content.n;) {
        uint32_t cp = 0;
        const uint32_t used = characterAt(form, content.p + i, content.n - i, cp);
        if (!used)
            return std::nullopt;
        unsigned char utf8[6];
        out.append(reinterpret_cast<const char *>(utf8),
                   size_t(utf8codec::encode(cp, true, utf8) - utf8));
        i += used;
    }
    return out;
}
