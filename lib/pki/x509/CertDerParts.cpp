/*
 * Walks certificate and PKCS#7 DER with a cursor that enters, skips or takes one element at a
 * time. Splitting a certificate yields slices that point at the encoded bytes, so the DER buffer
 * must outlive them, and they count only when the split returned true, since a failure can leave
 * some already set. Extracting from PKCS#7 instead copies each certificate into a buffer of its
 * own.
 */
#include "pki/x509/CertDerParts.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/asn1/DerCursor.h"

using Cursor = DerCursor;

bool CertDerParts::split(const unsigned char *der, uint32_t n)
{
    Cursor cert{der, n};
    Tlv t;
    if (!cert.enter(0, 16) || !cert.take(tbs, t) || t.tag != 16 || !cert.take(outerAlgId, t) || t.tag != 16)
        return false;
    DerSlice bits;
    // Unused bits are kept for the signature check to refuse: the certificate still loads.
    if (!cert.take(bits, t) || t.tag != 3 || t.constructed || t.dataLen < 1 || bits.p[t.headerLen] > 7)
        return false;
    signatureUnusedBits = bits.p[t.headerLen];
    signature.p = bits.p + t.headerLen + 1;
    signature.n = t.dataLen - 1;
    Cursor inner{tbs.p, tbs.n};
    if (!inner.enter(0, 16))
        return false;
    Tlv first;
    // The version is an explicit [0] that version 1 certificates omit, so it is skipped only when
    // present; otherwise the serial number would be taken for it.
    if (inner.peek(first) && first.tagClass == 2 && first.tag == 0)
        inner.skip();
    // serialNumber, signature, issuer, validity, subject, subjectPublicKeyInfo
    if (!inner.skip() || !inner.take(innerAlgId, t) || t.tag != 16 || !inner.skip() || !inner.skip() ||
        !inner.take(subject, t) || t.tag != 16 || !inner.take(spki, t) || t.tag != 16)
        return false;
    // Extensions are optional, so the slice is emptied first: a struct used for a second
    // certificate must not keep the first one's.
    extensions = DerSlice{};
    // issuerUniqueID [1] and subjectUniqueID [2] may come before extensions [3].
    while (inner.n > 0) {
        Tlv next;
        if (!inner.peek(next))
            return false;
        if (next.tagClass == 2 && next.tag == 3) {
            // A copy of the cursor enters the [3] wrapper and then takes the content of the
            // SEQUENCE inside it.
            Cursor ext{inner.p, inner.n};
            if (!ext.enter(2, 3) || !ext.takeContent(0, 16, extensions))
                return false;
            break;
        }
        inner.skip();
    }
    Cursor key{spki.p, spki.n};
    DerSlice keyBitString;
    if (!key.enter(0, 16) || !key.skip() || !key.take(keyBitString, t) || t.tag != 3 || t.dataLen < 1)
        return false;
    // Steps over the header and the unused-bits byte, so a BIT STRING content of 271 bytes leaves
    // 270 key bytes.
    keyBits.p = keyBitString.p + t.headerLen + 1;
    keyBits.n = t.dataLen - 1;
    return true;
}

bool certder::p7bCertificates(const unsigned char *der, uint32_t n, ExtPtrArray &out, LogBase &log)
{
    // ContentInfo { oid, [0] SignedData { version, digests, content, [0] certificates } }
    Cursor c{der, n};
    if (!c.enter(0, 16) || !c.skip() || !c.enter(2, 0) || !c.enter(0, 16) || !c.skip() || !c.skip() ||
        !c.skip() || !c.enter(2, 0)) {
        log.logError("Unrecognized PKCS7 cert format.");
        return false;
    }
    while (c.n > 0) {
        DerSlice s;
        Tlv t;
        if (!c.take(s, t))
            break;
        auto *db = new (std::nothrow) DataBuffer();
        // The list owns the buffer only once appendObject succeeds; until then it must be deleted
        // here. Certificates appended earlier stay in the list on failure.
        if (!db || !db->append(s.p, s.n) || !out.appendObject(db)) {
            delete db;
            return false;
        }
    }
    return true;
}
