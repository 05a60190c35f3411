// CertNameToStrW in the X.500 form, the text the store searches match on:
//   relative names in their encoded order joined by ", ";
//   values of one multi-valued relative name joined by " + ";
//   each value as short name "=" text, the short name "OID." and the dotted
//   OID when the attribute has none;
//   a value holding , + = " < > # ; or a line break, or starting or ending
//   with a space, is put in double quotes with its quotes doubled;
//   a value of a type that is not a string is "#" and the hex of its DER.
#include <cstring>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/asn1/DerCursor.h"
#include "pki/asn1/Oid.h"
#include "pki/capi/Crypt32.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

struct ShortName {
    const char *oid;
    const wchar_t *name;
};

constexpr ShortName kShortNames[] = {
    {"2.5.4.3", L"CN"},           {"2.5.4.4", L"SN"},
    {"2.5.4.5", L"SERIALNUMBER"}, {"2.5.4.6", L"C"},
    {"2.5.4.7", L"L"},            {"2.5.4.8", L"S"},
    {"2.5.4.9", L"STREET"},       {"2.5.4.10", L"O"},
    {"2.5.4.11", L"OU"},          {"2.5.4.12", L"T"},
    {"2.5.4.13", L"Description"}, {"2.5.4.17", L"PostalCode"},
    {"2.5.4.42", L"G"},           {"2.5.4.43", L"I"},
    {"2.5.4.46", L"dnQualifier"}, {"1.2.840.113549.1.9.1", L"E"},
    {"1.2.840.113549.1.9.2", L"UnstructuredName"}, {"0.9.2342.19200300.100.1.25", L"DC"},
    {"0.9.2342.19200300.100.1.1", L"UID"},
};

std::wstring shortName(const DerSlice &oidContent)
{
    StringBuffer dotted;
    if (!oidcodec::contentToText(oidContent.p, oidContent.n, dotted))
        return L"OID.";
    for (const ShortName &s : kShortNames)
        if (std::strcmp(s.oid, dotted.getString()) == 0)
            return s.name;
    std::wstring out = L"OID.";
    for (const char *p = dotted.getString(); *p; ++p)
        out += wchar_t(*p);
    return out;
}

// Big-endian units of width bytes each (BMPString 2, UniversalString 4) as code points.
bool unitsToText(const DerSlice &v, unsigned width, std::wstring &out)
{
    if (v.n % width)
        return false;
    std::u16string u16;
    for (uint32_t i = 0; i < v.n; i += width) {
        uint32_t cp = 0;
        for (unsigned k = 0; k < width; ++k)
            cp = (cp << 8) | v.p[i + k];
        if (width == 4)
            out += wchar_t(cp);
        else
            u16 += char16_t(cp);
    }
    if (width == 2) {
        XString x;
        x.appendUtf16N(u16.data(), uint32_t(u16.size()));
        out += x.getWideStr();
    }
    return true;
}

// The value's text; hexForm tells that it is the "#" form, never quoted.
bool valueText(const Tlv &t, const DerSlice &whole, std::wstring &out, bool &hexForm)
{
    hexForm = false;
    const DerSlice v{whole.p + t.headerLen, t.dataLen};
    if (t.tagClass == 0 && !t.constructed) {
        switch (t.tag) {
        case 12: {
            XString x;
            x.appendUtf8N(reinterpret_cast<const char *>(v.p), v.n);
            out = x.getWideStr();
            return true;
        }
        case 18: case 19: case 20: case 22: case 26:
            for (uint32_t i = 0; i < v.n; ++i)
                out += wchar_t(v.p[i]);
            return true;
        case 30:
            return unitsToText(v, 2, out);
        case 28:
            return unitsToText(v, 4, out);
        default:
            break;
        }
    }
    DataBuffer db;
    db.append(whole.p, whole.n);
    StringBuffer hex;
    db.encodeHexTo(hex);
    hexForm = true;
    out = L"#";
    for (const char *p = hex.getString(); *p; ++p)
        out += wchar_t(*p);
    return true;
}

bool needsQuotes(const std::wstring &v)
{
    if (!v.empty() && (v.front() == L' ' || v.back() == L' '))
        return true;
    return v.find_first_of(L",+=\"<>#;\r\n") != std::wstring::npos;
}

void appendValue(const std::wstring &v, std::wstring &out)
{
    if (!needsQuotes(v)) {
        out += v;
        return;
    }
    out += L'"';
    for (wchar_t c : v) {
        if (c == L'"')
            out += L'"';
        out += c;
    }
    out += L'"';
}

bool renderName(const unsigned char *p, uint32_t n, std::wstring &out)
{
    DerCursor name{p, n};
    if (!name.enter(0, 16))
        return false;
    bool firstRdn = true;
    while (name.n > 0) {
        DerCursor rdn = name;
        if (!rdn.enter(0, 17) || !name.skip())
            return false;
        bool firstAva = true;
        while (rdn.n > 0) {
            DerCursor ava = rdn;
            DerSlice oid, value;
            Tlv t;
            if (!ava.enter(0, 16) || !rdn.skip() || !ava.takeContent(0, 6, oid) || !ava.take(value, t))
                return false;
            std::wstring text;
            bool hexForm = false;
            if (!valueText(t, value, text, hexForm))
                return false;
            out += firstAva ? (firstRdn ? L"" : L", ") : L" + ";
            out += shortName(oid) + L"=";
            if (hexForm)
                out += text;
            else
                appendValue(text, out);
            firstAva = firstRdn = false;
        }
    }
    return true;
}

} // namespace

DWORD CertNameToStrW(DWORD, const CERT_NAME_BLOB *name, DWORD strType, LPWSTR out, DWORD outChars)
{
    std::wstring text;
    if (!name || (strType & 0xFF) != CERT_X500_NAME_STR || !renderName(name->pbData, name->cbData, text)) {
        win32::SetLastError(CRYPT_E_ASN1_BADTAG);
        text.clear();
    }
    const DWORD need = DWORD(text.size() + 1);
    if (!out || outChars == 0)
        return need;
    const DWORD n = need <= outChars ? need - 1 : outChars - 1;
    std::memcpy(out, text.data(), n * sizeof(wchar_t));
    out[n] = 0;
    return n + 1;
}

} // namespace capi
