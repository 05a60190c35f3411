// Writing PEM: public keys, private keys after their attribute blocks,
// certificate requests, certificates after their subject and issuer lines;
// and items added from encoded data.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsPem.h"
#include "pki/containers/SafeBagAttributes.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

namespace {

void endLine(StringBuffer &out)
{
    if (out.getSize() != 0 && !out.endsWith("\r\n"))
        out.append("\r\n");
}

void appendCsr(const StringBuffer &stored, StringBuffer &out)
{
    endLine(out);
    out.append("-----BEGIN CERTIFICATE REQUEST-----\r\n");
    DataBuffer der;
    der.appendEncoded(stored.getString(), "base64");
    StringBuffer b64;
    b64.appendBase64(der.getData(), der.getSize());
    for (uint32_t i = 0; i < b64.getSize(); i += 64) {
        out.appendN(b64.getString() + i, b64.getSize() - i < 64 ? b64.getSize() - i : 64);
        out.append("\r\n");
    }
    out.append("-----END CERTIFICATE REQUEST-----\r\n");
}

} // namespace

void ClsPem::dnToSlashForm(StringBuffer &dn)
{
    static const char *const names[] = {"CN", "SN", "SERIALNUMBER", "C", "L", "ST", "S", "STREET",
                                        "O",  "OU", "T",            "G", "E", "UID", "DC"};
    for (const char *name : names) {
        StringBuffer from(", "), to("/");
        from.append(name);
        from.append("=");
        to.append(name);
        to.append("=");
        dn.replaceFirst(from.getString(), to.getString());
    }
}

bool ClsPem::writePrivateKey(UnshroudedKey2 &entry, bool extendedAttrs, bool traditional, const StringBuffer &alg,
                             XString &password, StringBuffer &out, LogBase &log)
{
    endLine(out);
    if (extendedAttrs) {
        entry.attributes.exportPemBagAttributes(out, log);
        entry.key.keyAttributesText(out, log);
    }
    if (alg.getSize() == 0)
        return entry.key.toPrivateKeyPem(traditional, out, log);
    int cipherId = 0, keyBits = 0, ivLen = 0;
    return _zdPublicKey::pkcs8EncryptionParams(alg.getString(), cipherId, keyBits, ivLen, log) &&
           entry.key.toPrivateKeyEncryptedPem(traditional, password, cipherId, keyBits, ivLen, out, log);
}

bool ClsPem::writeCertificate(Certificate &cert, bool extendedAttrs, StringBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "certificate");
    endLine(out);
    XString subject, issuer;
    cert.getSubjectDN(subject, log);
    cert.getIssuerDN(issuer, log);
    log.logDataXString("subjectDN", subject);
    log.logDataXString("issuerDN", issuer);
    if (extendedAttrs) {
        cert.bagAttributes().exportPemBagAttributes(out, log);
        StringBuffer s(subject.getUtf8()), i(issuer.getUtf8());
        dnToSlashForm(s);
        dnToSlashForm(i);
        if (s.getSize() != 0) {
            out.append("subject=/");
            out.append(s.getString());
            out.append("\r\n");
        }
        if (i.getSize() != 0 && !cert.isSelfIssued(log)) {
            out.append("issuer=/");
            out.append(i.getString());
            out.append("\r\n");
        }
    }
    return cert.getPem(out, log);
}

bool ClsPem::toPem(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                   XString &password, XString &outText, LogBase &log)
{
    CritSecExitor lock(this);
    password.setSecure(true);
    outText.clear();
    outText.setSecure(true);
    StringBuffer out;
    out.setSecure(true);
    const bool pkcs1 = StringBuffer(m_privateKeyForm.getUtf8()).equalsIgnoreCase("pkcs1");
    const bool pubPkcs1 = StringBuffer(m_publicKeyForm.getUtf8()).equalsIgnoreCase("pkcs1");
    bool ok = true;
    if (!noKeys) {
        log.logDataLong("numPublicKeys", m_publicKeys.getSize());
        for (int32_t i = 0; ok && i < m_publicKeys.getSize(); ++i) {
            endLine(out);
            ok = static_cast<UnshroudedKey2 *>(m_publicKeys.elementAt(i))->key.toPem(pubPkcs1, out, log);
        }
        log.logDataLong("numPrivateKeys", m_privateKeys.getSize());
        StringBuffer alg(encryptAlg.getUtf8());
        alg.trimWhitespace();
        alg.toLowerCase();
        for (int32_t i = 0; ok && i < m_privateKeys.getSize(); ++i) {
            ok = writePrivateKey(*static_cast<UnshroudedKey2 *>(m_privateKeys.elementAt(i)), extendedAttrs, pkcs1,
                                 alg, password, out, log);
        }
    }
    if (ok) {
        log.logDataLong("numCsrs", m_csrs.getSize());
        for (int32_t i = 0; i < m_csrs.getSize(); ++i)
            appendCsr(*m_csrs.sbAt(i), out);
    }
    if (ok && !noCerts) {
        log.logDataLong("numCerts", m_certs.getSize());
        int32_t count = m_certs.getSize();
        if (noCaCerts && count > 1) {
            log.logInfo("Only exporting the client cert...");
            count = 1;
        }
        for (int32_t i = 0; ok && i < count; ++i) {
            Certificate *cert = CertificateHolder::certAt(m_certs, i, log);
            if (cert)
                ok = writeCertificate(*cert, extendedAttrs, out, log);
        }
    }
    outText.setFromSbUtf8(out);
    return ok;
}

bool ClsPem::ToPem(XString &out)
{
    ClsMethodScope scope(*this, "ToPem");
    XString none, nopw;
    const bool ok = toPem(false, false, false, false, none, nopw, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::ToPemEx(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                     XString &password, XString &out)
{
    ClsMethodScope scope(*this, "ToPemEx");
    const bool ok = toPem(extendedAttrs, noKeys, noCerts, noCaCerts, encryptAlg, password, out, log());
    logSuccessFailure(ok);
    return ok;
}

void ClsPem::get_PrivateKeyForm(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_privateKeyForm);
}

void ClsPem::put_PrivateKeyForm(XString &form)
{
    CritSecExitor lock(this);
    m_privateKeyForm.copyFromX(form);
}

void ClsPem::get_PublicKeyForm(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_publicKeyForm);
}

void ClsPem::put_PublicKeyForm(XString &form)
{
    CritSecExitor lock(this);
    m_publicKeyForm.copyFromX(form);
}

bool ClsPem::addItem(const char *type, const char *encoding, const char *data, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer bytes;
    bytes.setSecure(true);
    bytes.appendEncoded(data, encoding);
    StringBuffer t(type);
    const bool pub = t.equalsIgnoreCase("publicKey");
    if (pub || t.equalsIgnoreCase("privateKey")) {
        UnshroudedKey2 *entry = UnshroudedKey2::createNew();
        if (!entry || !entry->key.loadAnyDer(bytes, log) || entry->key.isPrivateKey() == pub) {
            delete entry;
            log.logError(pub ? "Failed to load public key" : "Failed to load private key");
            return false;
        }
        return (pub ? m_publicKeys : m_privateKeys).appendObject(entry);
    }
    if (t.beginsWithIgnoreCase("cert")) {
        CertificateHolder *holder = CertificateHolder::createFromDer(bytes.getData(), bytes.getSize(), log);
        return holder && m_certs.appendObject(holder);
    }
    if (t.equalsIgnoreCase("csr")) {
        StringBuffer b64;
        b64.appendBase64(bytes.getData(), bytes.getSize());
        return m_csrs.appendNewSb(b64.getString());
    }
    // An unknown type must not look like success.
    log.logError("Unrecognized item type");
    log.logData("itemType", type);
    return false;
}

bool ClsPem::AddItem(XString &type, XString &encoding, XString &data)
{
    ClsMethodScope scope(*this, "AddItem");
    const bool ok = addItem(type.getUtf8(), encoding.getUtf8(), data.getUtf8(), log());
    logSuccessFailure(ok);
    return ok;
}
