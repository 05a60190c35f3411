// CryptDecodeObject for the extensions the certificate code reads: subject
// alternative names, the subject and authority key identifiers and the
// extended key usage. The result is one flat block, the structure first and
// everything it points to after it, asked for size first as Win32 does.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pki/capi/Crypt32.h"
#include "pki/capi/DerFields.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

// Decodes a few certificate extension structures from DER into the flat Win32 layout.
// CryptDecodeObject picks a writer from kDecoders and runs it twice over the same bytes: first
// with a Flat that has no block, which only counts, then with one over the caller's buffer, which
// fills it. Both passes must make the same take calls in the same order, or the measured size
// would not fit what is written. In the measuring pass the pointers from Flat are null, so a
// writer tests them before it stores.
constexpr DWORD kErrorNoDecoder = 2; // ERROR_FILE_NOT_FOUND: no decoder for the structure type

// Lays out a structure and what it points to in one block. Run once without a
// block to measure, then again over a block of that size to write.
class Flat {
public:
    // A null base makes this a measuring run. take aligns offsets from base, so addresses come out
    // aligned only when the block itself is aligned for the strictest type taken.
    explicit Flat(BYTE *base) : m_base(base) {}
    size_t used() const { return m_used; }

    template <class T>
    T *take(size_t count = 1)
    {
        // Rounds the offset up to T's alignment: with 5 bytes used and an alignment of 4, (5 + 3)
        // / 4 * 4 gives 8. The padding counts in the measuring run too, so both runs agree.
        m_used = (m_used + alignof(T) - 1) / alignof(T) * alignof(T);
        T *p = m_base ? reinterpret_cast<T *>(m_base + m_used) : nullptr;
        if (p)
            std::memset(static_cast<void *>(p), 0, sizeof(T) * count);
        m_used += sizeof(T) * count;
        return p;
    }
    BYTE *bytes(const unsigned char *src, size_t n)
    {
        BYTE *p = take<BYTE>(n);
        if (p && n)
            std::memcpy(p, src, n);
        // With a block, take returns a non-null pointer even for zero bytes, so an empty value is
        // turned into null here.
        return n ? p : nullptr;
    }
    void blob(CRYPT_INTEGER_BLOB *b, const unsigned char *src, size_t n)
    {
        BYTE *p = bytes(src, n);
        if (b) {
            b->cbData = DWORD(n);
            b->pbData = p;
        }
    }
    LPWSTR wide(const DerSlice &ascii)
    {
        // The extra element is the terminator; take has already zeroed it, so the loop copies only
        // the characters.
        wchar_t *p = take<wchar_t>(ascii.n + 1);
        for (uint32_t i = 0; p && i < ascii.n; ++i)
            p[i] = wchar_t(ascii.p[i]);
        return p;
    }
    LPSTR text(const std::string &s)
    {
        char *p = take<char>(s.size() + 1);
        if (p)
            std::memcpy(p, s.c_str(), s.size() + 1);
        return p;
    }

private:
    BYTE *m_base;
    size_t m_used = 0;
};

// The structure of one type, written into a Flat; false when the DER does not hold it.
using Writer = bool (*)(const DerSlice &der, Flat &out);

bool writeAltNames(DerCursor names, Flat &out, CERT_ALT_NAME_INFO *info)
{
    // Collected first, because the entry array has to be taken at its full size before the data
    // its entries point to.
    std::vector<std::pair<Tlv, DerSlice>> items;
    while (names.n > 0) {
        DerSlice whole;
        Tlv t;
        if (!names.take(whole, t) || t.tagClass != 2)
            return false;
        items.push_back({t, whole});
    }
    CERT_ALT_NAME_ENTRY *entries = out.take<CERT_ALT_NAME_ENTRY>(items.size());
    if (info) {
        info->cAltEntry = DWORD(items.size());
        info->rgAltEntry = items.empty() ? nullptr : entries;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Tlv &t = items[i].first;
        const DerSlice value{items[i].second.p + t.headerLen, t.dataLen};
        CERT_ALT_NAME_ENTRY *e = entries ? &entries[i] : nullptr;
        // The Win32 choices are the GeneralName tags plus one: dNSName [2] becomes 3, iPAddress
        // [7] becomes 8.
        const DWORD choice = t.tag + 1;
        if (e)
            e->dwAltNameChoice = choice;
        switch (choice) {
        case CERT_ALT_NAME_RFC822_NAME:
        case CERT_ALT_NAME_DNS_NAME:
        case CERT_ALT_NAME_URL: {
            // The three string forms share one union member, so storing through pwszRfc822Name
            // serves DNS names and URLs as well.
            LPWSTR w = out.wide(value);
            if (e)
                e->pwszRfc822Name = w;
            break;
        }
        case CERT_ALT_NAME_DIRECTORY_NAME: {
            // [4] EXPLICIT Name: the Name element whole.
            DerCursor inner{value.p, value.n};
            DerSlice name;
            Tlv nt;
            if (!t.constructed || !inner.take(name, nt) || nt.tag != 16)
                return false;
            out.blob(e ? &e->DirectoryName : nullptr, name.p, name.n);
            break;
        }
        case CERT_ALT_NAME_IP_ADDRESS:
            out.blob(e ? &e->IPAddress : nullptr, value.p, value.n);
            break;
        case CERT_ALT_NAME_REGISTERED_ID: {
            std::string oid;
            if (!oidText(value, oid))
                return false;
            LPSTR s = out.text(oid);
            if (e)
                e->pszRegisteredID = s;
            break;
        }
        case CERT_ALT_NAME_OTHER_NAME: {
            DerCursor on{value.p, value.n};
            DerSlice typeId;
            std::string oid;
            if (!t.constructed || !on.takeContent(0, 6, typeId) || !oidText(typeId, oid) || !on.at(2, 0))
                return false;
            CERT_OTHER_NAME *other = out.take<CERT_OTHER_NAME>();
            LPSTR s = out.text(oid);
            out.blob(other ? &other->Value : nullptr, on.p, on.n);
            if (other)
                other->pszObjId = s;
            if (e)
                e->pOtherName = other;
            break;
        }
        default: // x400Address and ediPartyName have no form here
            return false;
        }
    }
    return true;
}

bool altNames(const DerSlice &der, Flat &out)
{
    DerCursor c{der.p, der.n};
    CERT_ALT_NAME_INFO *info = out.take<CERT_ALT_NAME_INFO>();
    return c.enter(0, 16) && writeAltNames(c, out, info);
}

bool octetString(const DerSlice &der, Flat &out)
{
    DerCursor c{der.p, der.n};
    DerSlice v;
    CRYPT_DATA_BLOB *b = out.take<CRYPT_DATA_BLOB>();
    if (!c.takeContent(0, 4, v) || c.n != 0)
        return false;
    out.blob(b, v.p, v.n);
    return true;
}

bool authorityKeyId(const DerSlice &der, Flat &out)
{
    DerCursor c{der.p, der.n};
    CERT_AUTHORITY_KEY_ID2_INFO *info = out.take<CERT_AUTHORITY_KEY_ID2_INFO>();
    if (!c.enter(0, 16))
        return false;
    DerSlice v;
    if (c.at(2, 0)) {
        if (!c.takeContent(2, 0, v))
            return false;
        out.blob(info ? &info->KeyId : nullptr, v.p, v.n);
    }
    if (c.at(2, 1)) {
        // A copy goes into the [1] element while c steps over it whole, which leaves c ready for
        // the serial number.
        DerCursor issuer = c;
        if (!issuer.enter(2, 1) || !c.skip() ||
            !writeAltNames(issuer, out, info ? &info->AuthorityCertIssuer : nullptr))
            return false;
    }
    if (c.at(2, 2)) {
        if (!c.takeContent(2, 2, v))
            return false;
        // DER keeps the integer most significant byte first, CRYPT_INTEGER_BLOB least significant
        // first: 01 02 03 is stored as 03 02 01. blob copies the bytes, so le may go out of scope.
        std::string le(reinterpret_cast<const char *>(v.p), v.n);
        std::reverse(le.begin(), le.end());
        out.blob(info ? &info->AuthorityCertSerialNumber : nullptr, reinterpret_cast<const unsigned char *>(le.data()),
                 le.size());
    }
    // The three fields are optional but tested in order, so an unknown or misplaced one stays
    // unread and fails the decode here.
    return c.n == 0;
}

bool keyUsages(const DerSlice &der, Flat &out)
{
    DerCursor c{der.p, der.n};
    CERT_ENHKEY_USAGE *usage = out.take<CERT_ENHKEY_USAGE>();
    std::vector<std::string> oids;
    if (!c.enter(0, 16))
        return false;
    while (c.n > 0) {
        DerSlice v;
        std::string oid;
        if (!c.takeContent(0, 6, v) || !oidText(v, oid))
            return false;
        oids.push_back(oid);
    }
    // The pointer array comes before the texts. With 8-byte pointers, two OIDs of 17 characters
    // need 16 bytes for the structure, 16 for the array and 18 for each text, 68 in all.
    LPSTR *list = out.take<LPSTR>(oids.size());
    if (usage) {
        usage->cUsageIdentifier = DWORD(oids.size());
        usage->rgpszUsageIdentifier = oids.empty() ? nullptr : list;
    }
    for (size_t i = 0; i < oids.size(); ++i) {
        LPSTR s = out.text(oids[i]);
        if (list)
            list[i] = s;
    }
    return true;
}

struct Decoder {
    const char *oid;
    uintptr_t number;
    Writer write;
};

constexpr Decoder kDecoders[] = {
    {"2.5.29.17", X509_ALTERNATE_NAME, altNames},      {"2.5.29.18", X509_ALTERNATE_NAME, altNames},
    {"2.5.29.14", X509_OCTET_STRING, octetString},     {"2.5.29.35", X509_AUTHORITY_KEY_ID2, authorityKeyId},
    {"2.5.29.37", X509_ENHANCED_KEY_USAGE, keyUsages},
};

Writer writerFor(LPCSTR type)
{
    const auto number = reinterpret_cast<uintptr_t>(type);
    // A type below 0x10000 is a number carried in the pointer and must not be read as text, so
    // strcmp runs only for larger values.
    for (const Decoder &d : kDecoders)
        if (number < 0x10000 ? number == d.number : std::strcmp(type, d.oid) == 0)
            return d.write;
    return nullptr;
}

} // namespace

BOOL CryptDecodeObject(DWORD, LPCSTR structType, const BYTE *der, DWORD n, DWORD, void *out, DWORD *size)
{
    if (!structType || !der || !size) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    const Writer write = writerFor(structType);
    if (!write) {
        win32::SetLastError(kErrorNoDecoder);
        return FALSE;
    }
    Flat measure(nullptr);
    if (!write(DerSlice{der, n}, measure)) {
        win32::SetLastError(CRYPT_E_ASN1_BADTAG);
        return FALSE;
    }
    // Read before *size is overwritten with the need, which the caller gets both on a size query
    // and with ERROR_MORE_DATA_CODE.
    const DWORD have = *size;
    *size = DWORD(measure.used());
    if (!out)
        return TRUE;
    if (have < measure.used()) {
        win32::SetLastError(ERROR_MORE_DATA_CODE);
        return FALSE;
    }
    Flat block(static_cast<BYTE *>(out));
    return write(DerSlice{der, n}, block);
}

} // namespace capi
