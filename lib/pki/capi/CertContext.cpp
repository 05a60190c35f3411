// Certificate contexts: the record parsed from DER once, its CERT_INFO
// pointing into the record's own copy, and its properties.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/Sha1.h"
#include "pki/asn1/DerCursor.h"
#include "pki/asn1/Oid.h"
#include "pki/capi/CapiObjects.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/DecodedExtension.h"
#include "pki/capi/DerFields.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

BYTE *mut(const unsigned char *p) { return const_cast<BYTE *>(p); }

void setBlob(CRYPT_INTEGER_BLOB &b, const DerSlice &s)
{
    b.cbData = s.n;
    b.pbData = s.n ? mut(s.p) : nullptr;
}

// Takes one AlgorithmIdentifier: the OID goes to oid as text, and whatever follows it becomes the
// raw Parameters, so a 13-byte content of an 11-byte OID element and 05 00 gives cbData 2.
// pszObjId is left to the caller, which sets it from the filled string.
bool readAlgorithm(DerCursor &c, std::string &oid, CRYPT_ALGORITHM_IDENTIFIER &alg)
{
    DerSlice whole, o;
    Tlv t;
    if (!c.peek(t) || t.tag != 16 || !c.take(whole, t))
        return false;
    DerCursor in{whole.p + t.headerLen, t.dataLen};
    if (!in.takeContent(0, 6, o) || !oidText(o, oid))
        return false;
    alg.Parameters.cbData = in.n;
    alg.Parameters.pbData = in.n ? mut(in.p) : nullptr;
    return true;
}

// The first content octet is the count of unused bits, 0 to 7, and is split off: content 03 A8
// gives cbData 1, the byte A8 and cUnusedBits 3. The class and tag are parameters because the
// unique identifiers carry context tags 1 and 2 in place of the BIT STRING tag.
bool readBits(DerCursor &c, uint8_t cls, uint32_t tag, CRYPT_BIT_BLOB &b)
{
    DerSlice s;
    if (!c.takeContent(cls, tag, s) || s.n < 1 || s.p[0] > 7)
        return false;
    b.cbData = s.n - 1;
    b.pbData = s.n > 1 ? mut(s.p + 1) : nullptr;
    b.cUnusedBits = s.p[0];
    return true;
}

// rgExtension points into rec.exts, so that vector must not change after this. The cursor is a
// copy and the caller's does not move.
bool readExtensions(DerCursor c, CapiCert &rec)
{
    if (!readExtensionList(c, rec.extOids, rec.exts))
        return false;
    rec.info.cExtension = DWORD(rec.exts.size());
    rec.info.rgExtension = rec.exts.empty() ? nullptr : rec.exts.data();
    return true;
}

// Stored form of the key-provider record: five lines.
std::string encodeKeyProv(const CRYPT_KEY_PROV_INFO &k)
{
    auto narrow = [](const wchar_t *w) {
        XString x;
        if (w)
            x.appendWideStr(w);
        return std::string(x.getUtf8());
    };
    // With container "k1", no provider, type 1, flags 0 and key spec 2 this gives
    // "k1\n\n1\n0\n2\n"; a null name is stored like an empty one. The provider parameters are not
    // kept.
    return narrow(k.pwszContainerName) + "\n" + narrow(k.pwszProvName) + "\n" + std::to_string(k.dwProvType) + "\n" +
           std::to_string(k.dwFlags) + "\n" + std::to_string(k.dwKeySpec) + "\n";
}

std::wstring wideOf(const std::string &utf8)
{
    XString x;
    x.appendUtf8(utf8.c_str());
    const wchar_t *w = x.getWideStr();
    return w ? std::wstring(w) : std::wstring();
}

// The flat CRYPT_KEY_PROV_INFO of the stored form: the record, then both wide strings.
bool keyProvBytes(const std::string &stored, std::string &out)
{
    std::vector<std::string> f;
    size_t pos = 0;
    while (f.size() < 5) {
        const size_t nl = stored.find('\n', pos);
        if (nl == std::string::npos)
            return false;
        f.push_back(stored.substr(pos, nl - pos));
        pos = nl + 1;
    }
    const std::wstring cws = wideOf(f[0]), pws = wideOf(f[1]);
    const wchar_t *cw = cws.c_str(), *pw = pws.c_str();
    // The counts include the terminating null: "k1" and an empty provider name take 3 + 1 wide
    // characters behind the record.
    const size_t cn = cws.size() + 1, pn = pws.size() + 1;
    out.assign(sizeof(CRYPT_KEY_PROV_INFO) + (cn + pn) * sizeof(wchar_t), '\0');
    auto *k = reinterpret_cast<CRYPT_KEY_PROV_INFO *>(out.data());
    auto *strings = reinterpret_cast<wchar_t *>(out.data() + sizeof(CRYPT_KEY_PROV_INFO));
    std::memcpy(strings, cw, cn * sizeof(wchar_t));
    std::memcpy(strings + cn, pw, pn * sizeof(wchar_t));
    // These addresses lie in out's buffer and go stale once the bytes are copied elsewhere;
    // CertGetCertificateContextProperty sets them again in the caller's buffer.
    k->pwszContainerName = strings;
    k->pwszProvName = strings + cn;
    k->dwProvType = DWORD(std::strtoul(f[2].c_str(), nullptr, 10));
    k->dwFlags = DWORD(std::strtoul(f[3].c_str(), nullptr, 10));
    k->dwKeySpec = DWORD(std::strtoul(f[4].c_str(), nullptr, 10));
    return true;
}

// Serves the two-call size protocol: *size is set to the full length in each case, and null data
// asks for that alone. A 20-byte hash requested with room for 16 sets *size to 20, copies nothing
// and fails with ERROR_MORE_DATA_CODE.
bool answer(const std::string &bytes, void *data, DWORD *size)
{
    const DWORD have = *size;
    *size = DWORD(bytes.size());
    if (!data)
        return true;
    if (have < bytes.size()) {
        win32::SetLastError(ERROR_MORE_DATA_CODE);
        return false;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

// The subject key identifier's octets and the authority key identifier's keyIdentifier.
void readKeyIds(CapiCert &rec)
{
    // An extension that is absent or does not decode leaves its identifier empty, which linkStatus
    // treats as no key match.
    if (const CERT_EXTENSION *e = CertFindExtension("2.5.29.14", DWORD(rec.exts.size()), rec.exts.data())) {
        DecodedExtension ski(*e);
        if (const CRYPT_DATA_BLOB *id = ski.as<CRYPT_DATA_BLOB>())
            rec.subjectKeyId.assign(reinterpret_cast<const char *>(id->pbData), id->cbData);
    }
    if (const CERT_EXTENSION *e = CertFindExtension("2.5.29.35", DWORD(rec.exts.size()), rec.exts.data())) {
        DecodedExtension aki(*e);
        if (const CERT_AUTHORITY_KEY_ID2_INFO *id = aki.as<CERT_AUTHORITY_KEY_ID2_INFO>())
            rec.authorityKeyId.assign(reinterpret_cast<const char *>(id->KeyId.pbData), id->KeyId.cbData);
    }
}

} // namespace

// Fills the record in one pass over its own copy of the DER. info and ctx end up pointing into
// der, sigOid, keyOid, serialLe and exts, so a parsed record must stay where it is and those
// members must not change. On false the record is half filled and newCert deletes it.
bool CapiCert::parse(const unsigned char *bytes, uint32_t n)
{
    der.assign(reinterpret_cast<const char *>(bytes), n);
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    DerCursor top{p, n};
    DerSlice serial, issuer, subject, spkiWhole;
    Tlv t;
    if (!top.enter(0, 16) || !top.enter(0, 16))
        return false;
    DerCursor tbs = top;
    // Version 1 certificates leave out the [0] field, so 0 stands when it is missing; a version 3
    // certificate holds 2 there.
    info.dwVersion = 0;
    if (tbs.at(2, 0)) {
        DerCursor v = tbs;
        DerSlice vc;
        if (!v.enter(2, 0) || !v.takeContent(0, 2, vc) || vc.n != 1 || !tbs.skip())
            return false;
        info.dwVersion = vc.p[0];
    }
    if (!tbs.takeContent(0, 2, serial) || serial.n == 0 || !readAlgorithm(tbs, sigOid, info.SignatureAlgorithm))
        return false;
    info.SignatureAlgorithm.pszObjId = sigOid.data();
    if (!tbs.peek(t) || t.tag != 16 || !tbs.take(issuer, t))
        return false;
    DerCursor validity = tbs;
    if (!validity.enter(0, 16) || !readTime(validity, info.NotBefore) || !readTime(validity, info.NotAfter) ||
        !tbs.skip() || !tbs.peek(t) || t.tag != 16 || !tbs.take(subject, t) || !tbs.peek(t) || t.tag != 16 ||
        !tbs.take(spkiWhole, t))
        return false;
    // t still describes the key info because its take was the last call to set it; another peek or
    // take on t in between would break these offsets.
    DerCursor spki{spkiWhole.p + t.headerLen, t.dataLen};
    if (!readAlgorithm(spki, keyOid, info.SubjectPublicKeyInfo.Algorithm) ||
        !readBits(spki, 0, 3, info.SubjectPublicKeyInfo.PublicKey))
        return false;
    info.SubjectPublicKeyInfo.Algorithm.pszObjId = keyOid.data();
    if (tbs.at(2, 1) && !readBits(tbs, 2, 1, info.IssuerUniqueId))
        return false;
    if (tbs.at(2, 2) && !readBits(tbs, 2, 2, info.SubjectUniqueId))
        return false;
    if (tbs.at(2, 3)) {
        if (!tbs.enter(2, 3) || !tbs.enter(0, 16) || !readExtensions(tbs, *this))
            return false;
    }
    readKeyIds(*this);
    // DER has the serial number big-endian while CRYPT_INTEGER_BLOB is little-endian, so a
    // reversed copy is kept: 00 8F 12 becomes 12 8F 00.
    serialLe.assign(reinterpret_cast<const char *>(serial.p), serial.n);
    std::reverse(serialLe.begin(), serialLe.end());
    info.SerialNumber.cbData = serial.n;
    info.SerialNumber.pbData = reinterpret_cast<BYTE *>(serialLe.data());
    setBlob(info.Issuer, issuer);
    setBlob(info.Subject, subject);
    unsigned char sha[20];
    _zdSha1::sha1Bytes(der.data(), n, sha);
    DataBuffer hex;
    hex.append(sha, 20);
    StringBuffer sb;
    hex.encodeHexTo(sb);
    thumbHex = sb.getString();
    ctx.dwCertEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    ctx.pbCertEncoded = reinterpret_cast<BYTE *>(der.data());
    ctx.cbCertEncoded = n;
    ctx.pCertInfo = &info;
    return true;
}

// One line per property, the decimal id, a space and the hex of its bytes: id 11 with bytes 41 42
// becomes "11 4142". decodeProps reads the same form.
std::string CapiCert::encodeProps() const
{
    std::string out;
    for (const auto &[id, bytes] : props) {
        DataBuffer db;
        db.append(bytes.data(), uint32_t(bytes.size()));
        StringBuffer hex;
        db.encodeHexTo(hex);
        out += std::to_string(id) + " " + hex.getString() + "\n";
    }
    return out;
}

// Adds to the properties already present, and a repeated id takes the last value. Lines without a
// space or with hex that is refused are skipped, and the last line may lack its newline.
void CapiCert::decodeProps(const std::string &text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        const size_t sp = line.find(' ');
        if (sp == std::string::npos)
            continue;
        DataBuffer db;
        if (!db.appendEncoded(line.c_str() + sp + 1, "hex"))
            continue;
        props[DWORD(std::strtoul(line.c_str(), nullptr, 10))] =
            std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
    }
}

// Relies on ctx being the first member of CapiCert, so only contexts that sit in a CapiCert may
// come here; null stays null.
CapiCert *certOf(PCCERT_CONTEXT ctx) { return reinterpret_cast<CapiCert *>(const_cast<CERT_CONTEXT *>(ctx)); }

CapiCert *newCert(const unsigned char *der, uint32_t n)
{
    auto *c = new (std::nothrow) CapiCert();
    if (!c) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
        return nullptr;
    }
    if (!der || n == 0 || !c->parse(der, n)) {
        delete c;
        win32::SetLastError(CRYPT_E_ASN1_BADTAG);
        return nullptr;
    }
    return c;
}

void releaseCert(CapiCert *c)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (c && c->refs.fetch_sub(1) == 1)
        delete c;
}

PCCERT_CONTEXT CertCreateCertificateContext(DWORD encoding, const BYTE *der, DWORD n)
{
    if (!(encoding & X509_ASN_ENCODING)) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return nullptr;
    }
    CapiCert *c = newCert(der, n);
    return c ? &c->ctx : nullptr;
}

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT ctx)
{
    if (ctx)
        certOf(ctx)->refs.fetch_add(1);
    return ctx;
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT ctx)
{
    releaseCert(certOf(ctx));
    return TRUE;
}

BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT ctx, DWORD propId, void *data, DWORD *size)
{
    if (!ctx || !size) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    CapiCert *c = certOf(ctx);
    // The hash comes from the thumbprint made in parse, not from props, which is why setting it is
    // refused.
    if (propId == CERT_SHA1_HASH_PROP_ID) {
        DataBuffer db;
        db.appendEncoded(c->thumbHex.c_str(), "hex");
        return answer(std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()), data, size);
    }
    std::string bytes;
    {
        // The shared pointer keeps the store alive while its lock is held, and guard, declared
        // later, unlocks before the pointer lets go. The bytes are copied out so that the rest
        // runs unlocked.
        const std::shared_ptr<CapiStore> store = ctx->hCertStore ? storeOf(ctx->hCertStore) : nullptr;
        std::unique_lock<std::mutex> guard;
        if (store)
            guard = std::unique_lock<std::mutex>(store->lock);
        auto it = c->props.find(propId);
        if (it == c->props.end()) {
            win32::SetLastError(CRYPT_E_NOT_FOUND);
            return FALSE;
        }
        bytes = it->second;
    }
    if (propId == CERT_KEY_PROV_INFO_PROP_ID) {
        std::string flat;
        if (!keyProvBytes(bytes, flat)) {
            win32::SetLastError(CRYPT_E_NOT_FOUND);
            return FALSE;
        }
        if (!answer(flat, data, size))
            return FALSE;
        // The copied record still points into flat, which is gone on return, so both names are
        // aimed at the copies in data; the provider name starts after the container name's null.
        if (data) {
            // The strings follow the record in the caller's buffer.
            auto *k = static_cast<CRYPT_KEY_PROV_INFO *>(data);
            auto *strings = reinterpret_cast<wchar_t *>(static_cast<char *>(data) + sizeof(CRYPT_KEY_PROV_INFO));
            k->pwszContainerName = strings;
            k->pwszProvName = strings + std::wcslen(strings) + 1;
        }
        return TRUE;
    }
    return answer(bytes, data, size);
}

BOOL CertSetCertificateContextProperty(PCCERT_CONTEXT ctx, DWORD propId, DWORD, const void *data)
{
    if (!ctx || propId == CERT_SHA1_HASH_PROP_ID) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    CapiCert *c = certOf(ctx);
    std::string stored;
    // The property id decides what data is read as: a CRYPT_KEY_PROV_INFO for the key provider and
    // a CRYPT_DATA_BLOB for the other ids accepted here. Null data deletes the property.
    if (data && propId == CERT_KEY_PROV_INFO_PROP_ID) {
        stored = encodeKeyProv(*static_cast<const CRYPT_KEY_PROV_INFO *>(data));
    } else if (data) {
        const auto *blob = static_cast<const CRYPT_DATA_BLOB *>(data);
        stored.assign(reinterpret_cast<const char *>(blob->pbData), blob->cbData);
    }
    const std::shared_ptr<CapiStore> store = ctx->hCertStore ? storeOf(ctx->hCertStore) : nullptr;
    if (!store) {
        if (data)
            c->props[propId] = stored;
        else
            c->props.erase(propId);
        return TRUE;
    }
    std::lock_guard<std::mutex> guard(store->lock);
    if (store->readOnly) {
        win32::SetLastError(ERROR_ACCESS_DENIED_CODE);
        return FALSE;
    }
    if (data)
        c->props[propId] = stored;
    else
        c->props.erase(propId);
    return persistCert(*store, *c);
}

} // namespace capi
