/*
 * Turns DER or PEM bytes into a CapiCrl and looks up serial numbers in it. parse copies the bytes
 * into der before it cuts any slice, splits the outer sequence, then walks the signed part field
 * by field with cursors. Entries hold copies of their serials, which find compares one after
 * another. parse appends to entries and does not clear what an earlier call set, so it expects a
 * fresh object.
 */
#include "pki/capi/CapiCrl.h"

#include <algorithm>
#include <cstring>

#include "pki/capi/Crypt32.h"
#include "pki/capi/DerFields.h"
#include "platform/cryptoapi/CryptoStorage.h"

namespace capi {

namespace {

// The CRL extensions read here: the CRL number and the authority key identifier.
bool knownCrlExtension(const std::string &oid) { return oid == "2.5.29.20" || oid == "2.5.29.35"; }

bool readEntry(DerCursor c, CapiCrl::Entry &e)
{
    DerSlice serial;
    FILETIME when{};
    if (!c.enter(0, 16) || !c.takeContent(0, 2, serial) || serial.n == 0 || !readTime(c, when))
        return false;
    e.serial.assign(reinterpret_cast<const char *>(serial.p), serial.n);
    // An entry may end after its date; the reason then stays 0.
    if (c.n == 0)
        return true;
    std::vector<std::string> oids;
    std::vector<CERT_EXTENSION> exts;
    if (!c.enter(0, 16) || !readExtensionList(c, oids, exts))
        return false;
    // The reason is a one-byte ENUMERATED: a value of 0A 01 01 gives reason 1. Other forms leave
    // it 0.
    if (const CERT_EXTENSION *r = CertFindExtension("2.5.29.21", DWORD(exts.size()), exts.data())) {
        DerCursor v{r->Value.pbData, r->Value.cbData};
        DerSlice code;
        if (v.takeContent(0, 10, code) && code.n == 1)
            e.reason = code.p[0];
    }
    return true;
}

} // namespace

bool CapiCrl::parse(const std::string &bytes)
{
    const std::vector<std::string> pem = cryptoapi::storage::pemBlocks(bytes, "X509 CRL");
    der = pem.empty() ? bytes : pem.front();
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    DerCursor top{p, uint32_t(der.size())};
    Tlv t;
    DerSlice bits;
    // Bytes left over after the signature make the list invalid.
    if (der.size() > UINT32_MAX || !top.enter(0, 16) || !top.take(parts.tbs, t) || t.tag != 16 ||
        !top.take(parts.outerAlgId, t) || t.tag != 16 || !top.take(bits, t) || t.tag != 3 || t.dataLen < 1 ||
        top.n != 0)
        return false;
    // The first content byte of a BIT STRING counts its unused bits, so a dataLen of 257 leaves
    // 256 signature bytes. The dataLen check above makes this byte readable.
    parts.signatureUnusedBits = bits.p[t.headerLen];
    parts.signature = {bits.p + t.headerLen + 1, t.dataLen - 1};
    DerCursor alg{parts.outerAlgId.p, parts.outerAlgId.n};
    DerSlice oid;
    if (!alg.enter(0, 16) || !alg.takeContent(0, 6, oid) || !oidText(oid, sigOid))
        return false;
    DerCursor tbs{parts.tbs.p, parts.tbs.n};
    if (!tbs.enter(0, 16))
        return false;
    // The version is optional.
    if (tbs.at(0, 2) && !tbs.skip())
        return false;
    if (!tbs.take(parts.innerAlgId, t) || t.tag != 16 || !tbs.take(issuer, t) || t.tag != 16 ||
        !readTime(tbs, thisUpdate))
        return false;
    hasNextUpdate = readTime(tbs, nextUpdate);
    if (tbs.at(0, 16)) {
        // The copy goes into the list while tbs steps over it whole, to stand at the extensions.
        DerCursor list = tbs;
        if (!list.enter(0, 16) || !tbs.skip())
            return false;
        while (list.n > 0) {
            DerSlice whole;
            Entry e;
            if (!list.take(whole, t) || !readEntry(DerCursor{whole.p, whole.n}, e))
                return false;
            entries.push_back(std::move(e));
        }
    }
    if (tbs.at(2, 0)) {
        std::vector<std::string> oids;
        std::vector<CERT_EXTENSION> exts;
        if (!tbs.enter(2, 0) || !tbs.enter(0, 16) || !readExtensionList(tbs, oids, exts))
            return false;
        // The delta CRL indicator (27) and issuing distribution point (28) narrow the list even
        // when not marked critical; other unknown extensions count only when critical.
        for (size_t i = 0; i < exts.size(); ++i)
            if (!knownCrlExtension(oids[i]) && (exts[i].fCritical || oids[i] == "2.5.29.27" || oids[i] == "2.5.29.28"))
                partialScope = true;
    }
    // The outer algorithm lies outside the signed bytes, so it must equal the signed one.
    return parts.innerAlgId.equals(parts.outerAlgId);
}

const CapiCrl::Entry *CapiCrl::find(const CRYPT_INTEGER_BLOB &serialLe) const
{
    // Entries keep DER order: a blob of 34 12 is sought as 12 34.
    std::string be(reinterpret_cast<const char *>(serialLe.pbData), serialLe.cbData);
    std::reverse(be.begin(), be.end());
    for (const Entry &e : entries)
        if (e.serial == be)
            return &e;
    return nullptr;
}

} // namespace capi
