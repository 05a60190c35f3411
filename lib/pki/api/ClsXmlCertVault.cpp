/*
 * Fills one certificate manager, held by m_holder, from several input forms and moves it to and
 * from XML. Encoded text, raw bytes and files are reduced to bytes and parsed by addCertBytes,
 * then join ready-made certificates in addCertificate_1; PFX, PEM and XML input goes straight to
 * the manager. The manager is made by the first call that needs it, and a call that cannot get one
 * reports failure. The logged operations open a ClsMethodScope and end in finish.
 */
#include "pki/api/ClsXmlCertVault.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPfx.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

namespace {

// Passes ok through unchanged, so an operation can end in one return statement. The work is done
// while the argument is evaluated, hence before the outcome is logged and while the caller's
// method scope is still open.
bool finish(ClsBase &obj, bool ok)
{
    obj.logSuccessFailure(ok);
    return ok;
}

} // namespace

ClsXmlCertVault::ClsXmlCertVault() { m_classId = kClassId; }

ClsXmlCertVault *ClsXmlCertVault::createNewCls() { return new (std::nothrow) ClsXmlCertVault(); }

void ClsXmlCertVault::resetContent() { CritSecExitor lock(this); }

CertMgr *ClsXmlCertVault::getCertMgr()
{
    CritSecExitor lock(this);
    return m_holder.getCertMgr();
}

// The quiet counterpart of GetXml: messages go to a LogNull and out is not cleared here first. An
// object that was never filled gets its manager made here rather than failing for lack of one.
bool ClsXmlCertVault::getXml(XString &out)
{
    CritSecExitor lock(this);
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    LogNull quiet;
    return mgr && mgr->getXml(out, quiet);
}

bool ClsXmlCertVault::toString(XString &out) { return getXml(out); }

void ClsXmlCertVault::get_VaultPassword(XString &out)
{
    CritSecExitor lock(this);
    // Marked secure before the password arrives, and cleared so that an older value does not
    // remain when no manager can be made.
    out.setSecure(true);
    out.clear();
    if (CertMgr *mgr = m_holder.getOrCreateCertMgr()) {
        StringBuffer pw;
        // The intermediate copy holds the same password, so it is marked secure before it is
        // filled.
        pw.setSecure(true);
        mgr->getVaultPassword(pw);
        out.setFromUtf8(pw.getString());
    }
}

void ClsXmlCertVault::put_VaultPassword(XString &password)
{
    CritSecExitor lock(this);
    // This marks the caller's own object, not a copy.
    password.setSecure(true);
    LogNull quiet;
    if (CertMgr *mgr = m_holder.getOrCreateCertMgr())
        mgr->setVaultPassword(password.getUtf8(), quiet);
}

// A null certificate fails before the manager is asked for, so it does not cause an empty one to
// be made. The success line is written only with verbose logging on.
bool ClsXmlCertVault::addCertificate_1(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(this);
    CertMgr *mgr = cert ? m_holder.getOrCreateCertMgr() : nullptr;
    const bool ok = mgr && mgr->importCertificate(cert, log);
    if (ok && log.m_verboseLogging)
        log.logInfo("success");
    return ok;
}

bool ClsXmlCertVault::addCertBytes(const DataBuffer &bytes, LogBase &log)
{
    Certificate *cert = Certificate::createFromBinary(bytes.getData(), bytes.getSize(), nullptr, log);
    if (!cert)
        return false;
    // This reference keeps the certificate alive during the import; it is given back afterwards
    // whether or not the import worked.
    cert->addRef();
    const bool ok = addCertificate_1(cert, log);
    cert->release();
    return ok;
}

// Success is judged by the size of out alone, while the decoder appends to it. Pass an empty
// buffer, as the callers here do, since bytes already in it would make a failed decoding look
// successful. Empty input counts as a failure.
bool ClsXmlCertVault::decoded(XString &encoded, XString &encoding, DataBuffer &out, LogBase &log)
{
    out.appendEncoded(encoded.getUtf8(), encoding.getUtf8());
    if (out.getSize() > 0)
        return true;
    log.logDataXString("encoding", encoding);
    log.logError("0 bytes after decoding..");
    return false;
}

bool ClsXmlCertVault::AddCert(ClsCert &cert)
{
    ClsMethodScope scope(*this, "AddCert");
    return finish(*this, addCertificate_1(cert.getCertificate(), log()));
}

bool ClsXmlCertVault::AddCertBinary(DataBuffer &bytes)
{
    ClsMethodScope scope(*this, "AddCertBinary");
    return finish(*this, addCertBytes(bytes, log()));
}

bool ClsXmlCertVault::AddCertString(XString &text)
{
    ClsMethodScope scope(*this, "AddCertString");
    DataBuffer bytes;
    // The text goes on as its UTF-8 bytes without any decoding at this point; recognising its form
    // is left to the certificate parser.
    bytes.appendSb(text.getUtf8Sb());
    return finish(*this, addCertBytes(bytes, log()));
}

bool ClsXmlCertVault::AddCertEncoded(XString &encoded, XString &encoding)
{
    ClsMethodScope scope(*this, "AddCertEncoded");
    DataBuffer bytes;
    // The && keeps the parser from running on input that decoded to nothing.
    return finish(*this, decoded(encoded, encoding, bytes, log()) && addCertBytes(bytes, log()));
}

bool ClsXmlCertVault::AddCertFile(XString &path)
{
    ClsMethodScope scope(*this, "AddCertFile");
    // Logged before the load, so that a file that cannot be read is still named in the log.
    log().logDataXString("path", path);
    DataBuffer bytes;
    return finish(*this, bytes.loadFileX(path, log()) && addCertBytes(bytes, log()));
}

bool ClsXmlCertVault::AddCertChain(ClsCertChain &chain)
{
    ClsMethodScope scope(*this, "AddCertChain");
    const int32_t n = chain.getNumCerts();
    log().logDataLong("numCerts", n);
    bool ok = true;
    // The import stands to the left of && so that it runs for every certificate, even after a
    // failure. With three certificates of which the second fails, the first and third are still
    // tried and the result is false. A chain of zero certificates gives true.
    for (int32_t i = 0; i < n; ++i)
        ok = addCertificate_1(chain.getCertificate(i, log()), log()) && ok;
    return finish(*this, ok);
}

bool ClsXmlCertVault::AddPfx(ClsPfx &pfx)
{
    ClsMethodScope scope(*this, "AddPfx");
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    // The import call requires this output argument; its value is not used here or in the other
    // PFX methods.
    bool flag = false;
    return finish(*this, mgr && mgr->importPkcs12(pfx.getPkcs12(), nullptr, nullptr, flag, log()));
}

bool ClsXmlCertVault::AddPfxBinary(DataBuffer &bytes, XString &password)
{
    ClsMethodScope scope(*this, "AddPfxBinary");
    password.setSecure(true);
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    bool flag = false;
    return finish(*this, mgr && mgr->importPfxData(bytes, password.getUtf8(), nullptr, flag, log()));
}

bool ClsXmlCertVault::AddPfxEncoded(XString &encoded, XString &encoding, XString &password)
{
    ClsMethodScope scope(*this, "AddPfxEncoded");
    password.setSecure(true);
    DataBuffer bytes;
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    bool flag = false;
    // Decoding runs only once a manager exists, and the import only when decoding gave at least
    // one byte.
    return finish(*this, mgr && decoded(encoded, encoding, bytes, log()) &&
                             mgr->importPfxData(bytes, password.getUtf8(), nullptr, flag, log()));
}

bool ClsXmlCertVault::AddPfxFile(XString &path, XString &password)
{
    ClsMethodScope scope(*this, "AddPfxFile");
    password.setSecure(true);
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    bool flag = false;
    return finish(*this, mgr && mgr->importPfxFile(path, password.getUtf8(), nullptr, flag, log()));
}

bool ClsXmlCertVault::AddPemFile(XString &pathOrPem, XString &password)
{
    ClsMethodScope scope(*this, "AddPemFile");
    password.setSecure(true);
    // The argument may be the PEM text itself, which can contain a private key, so it is logged
    // only when it lacks the PEM marker and can be taken for a path.
    if (!pathOrPem.getUtf8Sb().containsSubstring("-----BEGIN"))
        log().logDataXString("path", pathOrPem);
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    return finish(*this, mgr && mgr->importPemFile(pathOrPem, password.getUtf8(), nullptr, log()));
}

bool ClsXmlCertVault::LoadXml(XString &xml)
{
    ClsMethodScope scope(*this, "LoadXml");
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    return finish(*this, mgr && mgr->loadXml(xml.getUtf8Sb(), log()));
}

bool ClsXmlCertVault::LoadXmlFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadXmlFile");
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    return finish(*this, mgr && mgr->loadXmlFile(path, log()));
}

bool ClsXmlCertVault::SaveXml(XString &path)
{
    ClsMethodScope scope(*this, "SaveXml");
    // Creating the manager on demand lets a vault that was never filled be saved as well.
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    return finish(*this, mgr && mgr->saveXml(path, log()));
}

bool ClsXmlCertVault::GetXml(XString &out)
{
    ClsMethodScope scope(*this, "GetXml");
    // Cleared first, so that text from an earlier call does not remain when no manager can be had.
    out.clear();
    CertMgr *mgr = m_holder.getOrCreateCertMgr();
    return finish(*this, mgr && mgr->getXml(out, log()));
}
