#include "pki/capi/CertificateStore.h"

#include <new>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

std::wstring wideOf(const char *utf8)
{
    XString x;
    x.appendUtf8(utf8);
    const wchar_t *w = x.getWideStr();
    return w ? std::wstring(w) : std::wstring();
}

} // namespace

CertificateStore *CertificateStore::create(HCERTSTORE h) { return new (std::nothrow) CertificateStore(h); }

CertificateStore *CertificateStore::adopt(HCERTSTORE h, LogBase &log)
{
    if (!h) {
        log.logLastWindowsError();
        return nullptr;
    }
    CertificateStore *s = create(h);
    if (!s)
        CertCloseStore(h, 0);
    return s;
}

CertificateStore::~CertificateStore() { closeStore(); }

MsCertificate *CertificateStore::wrap(PCCERT_CONTEXT ctx)
{
    if (!ctx)
        return nullptr;
    MsCertificate *ms = MsCertificate::createNew();
    if (!ms) {
        CertFreeCertificateContext(ctx);
        return nullptr;
    }
    LogNull quiet;
    ms->initializeCert(ctx, false, quiet);
    return ms;
}

CertificateStore *CertificateStore::openCertStore(bool localMachine, const wchar_t *name, bool readOnly,
                                                  LogBase &log)
{
    LogContextExitor ctx(log, "openCertStore");
    const DWORD flags = (localMachine ? CERT_SYSTEM_STORE_LOCAL_MACHINE : CERT_SYSTEM_STORE_CURRENT_USER) |
                        (readOnly ? CERT_STORE_READONLY_FLAG : 0);
    CertificateStore *s = adopt(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, flags, name), log);
    if (!s)
        return nullptr;
    s->m_isSystemStore = true;
    s->m_hiveName.setString(localMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
    return s;
}

CertificateStore *CertificateStore::openUserMyStore(bool readOnly, LogBase &log)
{
    return openCertStore(false, L"MY", readOnly, log);
}

CertificateStore *CertificateStore::openMachineMyStore(bool readOnly, LogBase &log)
{
    return openCertStore(true, L"MY", readOnly, log);
}

CertificateStore *CertificateStore::openMachineAuthRootStore(bool readOnly, LogBase &log)
{
    return openCertStore(true, L"AUTHROOT", readOnly, log);
}

// A file store is a PEM bundle; the stand-in's file provider takes its path, so that a save can
// replace the whole file.
CertificateStore *CertificateStore::openFile(const char *path, DWORD flags, LogBase &log)
{
    if (!path || !FileSys::fileExistsUtf8(path, &log))
        return nullptr;
    const std::wstring w = wideOf(path);
    CertificateStore *s = adopt(CertOpenStore(CERT_STORE_PROV_FILENAME_W, kEncoding, 0, flags, w.c_str()), log);
    if (s) {
        s->m_isFileStore = s->m_hasFile = true;
        s->m_filePath.setString(path);
    }
    return s;
}

CertificateStore *CertificateStore::openFileStore(const char *path, bool readOnly, LogBase &log)
{
    return openFile(path, readOnly ? CERT_STORE_READONLY_FLAG : 0, log);
}

CertificateStore *CertificateStore::createFileStore(const char *path, LogBase &log)
{
    return openFile(path, CERT_STORE_CREATE_NEW_FLAG, log);
}

CertificateStore *CertificateStore::openMemoryStore(LogBase &log)
{
    CertificateStore *s = adopt(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr), log);
    if (s)
        s->m_isMemoryStore = true;
    return s;
}

CertificateStore *CertificateStore::duplicate()
{
    CertificateStore *s = create(CertDuplicateStore(m_hStore));
    if (!s) {
        CertCloseStore(m_hStore, 0);
        return nullptr;
    }
    s->m_isSystemStore = m_isSystemStore;
    s->m_isFileStore = m_isFileStore;
    s->m_isMemoryStore = m_isMemoryStore;
    s->m_hiveName.setString(m_hiveName.getString());
    s->m_filePath.setString(m_filePath.getString());
    return s;
}

void CertificateStore::closeStore()
{
    if (m_hStore)
        CertCloseStore(m_hStore, CERT_CLOSE_STORE_CHECK_FLAG);
    m_hStore = nullptr;
    m_hasFile = false;
}

int32_t CertificateStore::getNumCerts() const
{
    int32_t n = 0;
    if (!m_hStore)
        return 0;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(m_hStore, nullptr); c;
         c = CertEnumCertificatesInStore(m_hStore, c))
        ++n;
    return n;
}

void CertificateStore::getAllCerts(ExtPtrArray &out) const
{
    if (!m_hStore)
        return;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(m_hStore, nullptr); c;
         c = CertEnumCertificatesInStore(m_hStore, c)) {
        MsCertificate *ms = wrap(CertDuplicateCertificateContext(c));
        if (!ms || !out.appendObject(ms)) {
            delete ms;
            CertFreeCertificateContext(c);
            return;
        }
    }
}

MsCertificate *CertificateStore::getCertAt(int32_t index) const
{
    if (!m_hStore || index < 0)
        return nullptr;
    int32_t i = 0;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(m_hStore, nullptr); c;
         c = CertEnumCertificatesInStore(m_hStore, c), ++i)
        if (i == index)
            return wrap(c);
    return nullptr;
}

void CertificateStore::logCertificates(LogBase &log) const
{
    if (!m_hStore)
        return;
    LogContextExitor ctx(log, "certificates");
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(m_hStore, nullptr); c;
         c = CertEnumCertificatesInStore(m_hStore, c)) {
        XString dn, serial;
        MsCertificate::subjectDnOfContext(c, dn);
        MsCertificate::serialHexOfContext(c, serial);
        log.logDataXString("SubjectDN", dn);
        log.logDataXString("SerialNum", serial);
    }
}

PCCERT_CONTEXT CertificateStore::getSubjectCertContext(const CERT_INFO *info) const
{
    return m_hStore ? CertGetSubjectCertificateFromStore(m_hStore, kEncoding, info) : nullptr;
}

MsCertificate *CertificateStore::getSubjectCert(const CERT_INFO *info) const
{
    return wrap(getSubjectCertContext(info));
}

bool CertificateStore::addEncodedCertificateUtf8(const char *path, LogBase &log)
{
    LogContextExitor ctx(log, "addEncodedCertificateUtf8");
    DataBuffer der;
    if (!der.loadFile(path, &log))
        return false;
    log.logInfo("Adding encoded certificate to cert store...");
    bool ok = CertAddEncodedCertificateToStore(m_hStore, kEncoding, der.getData(), der.getSize(),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    if (!ok)
        log.logLastWindowsError();
    return saveCertStore(log) && ok;
}

bool CertificateStore::csAddCertificate(MsCertificate *cert, LogBase &log)
{
    LogContextExitor ctx(log, "csAddCertificate");
    if (!cert) {
        log.logError("NULL value passed to addCertificate");
        return false;
    }
    if (!m_hStore) {
        log.logError("addCertificate internal error");
        return false;
    }
    log.logInfo("Adding certificate to cert store...");
    if (!CertAddCertificateContextToStore(m_hStore, cert->getCertContext(), CERT_STORE_ADD_NEWER, nullptr)) {
        if (win32::GetLastError() == CRYPT_E_EXISTS) {
            log.logInfo("Certificate already exists in store, no need to add.");
            return true;
        }
        log.logLastWindowsError();
        return false;
    }
    if (!saveCertStore(log)) {
        log.logError("Failed to save cert store");
        return false;
    }
    log.logInfo("Successfully added certificate to certificate store.");
    return true;
}

bool CertificateStore::addCertWithPrivateKey(MsCertificate *cert, XString &containerName, bool machineKeyset,
                                             LogBase &log)
{
    LogContextExitor ctx(log, "addCertWithPrivateKey");
    if (!m_hStore || !cert) {
        log.logError("addCertWithPrivateKey internal error");
        return false;
    }
    if (log.m_verboseLogging) {
        log.logDataXString("containerName", containerName);
        log.logDataLong("bMachineKeyset", machineKeyset ? 1 : 0);
    }
    PCCERT_CONTEXT added = nullptr;
    if (!CertAddCertificateContextToStore(m_hStore, cert->getCertContext(), CERT_STORE_ADD_REPLACE_EXISTING,
                                          &added)) {
        log.logError("CertAddCertificateContextToStore failed.");
        log.logLastWindowsError();
        return false;
    }
    std::wstring container = containerName.getWideStr() ? containerName.getWideStr() : L"";
    std::wstring provider = L"Microsoft Base Cryptographic Provider v1.0";
    CRYPT_KEY_PROV_INFO info{container.data(), provider.data(), PROV_RSA_FULL,
                             machineKeyset ? CRYPT_MACHINE_KEYSET : 0, 0, nullptr, AT_KEYEXCHANGE};
    const bool ok = CertSetCertificateContextProperty(added, CERT_KEY_PROV_INFO_PROP_ID, 0, &info);
    if (!ok) {
        log.logLastWindowsError();
        log.logError("Failed to link private key..");
    }
    CertFreeCertificateContext(added);
    return ok;
}

bool CertificateStore::removeCertificate(MsCertificate *cert, LogBase &log)
{
    LogContextExitor ctx(log, "removeCertificate");
    if (!cert)
        return false;
    if (!m_hStore) {
        log.logError("removeCertificate internal error");
        return false;
    }
    // The delete consumes the duplicate and acts on the store the context belongs to.
    if (!CertDeleteCertificateFromStore(CertDuplicateCertificateContext(cert->getCertContext()))) {
        log.logLastWindowsError();
        log.logError("Failed to delete certificate from certificate store.");
        return false;
    }
    return saveCertStore(log);
}

bool CertificateStore::saveCertStore(LogBase &log)
{
    LogContextExitor ctx(log, "saveCertStore");
    if (!m_isFileStore)
        return true;
    if (!m_hasFile) {
        log.logError("Cannot save certificate store, no file is open.");
        return false;
    }
    // The whole store replaces the file, so a store that shrank leaves none of its old bytes.
    const std::wstring w = wideOf(m_filePath.getString());
    if (!CertSaveStore(m_hStore, kEncoding, CERT_STORE_SAVE_AS_STORE, CERT_STORE_SAVE_TO_FILENAME_W, w.c_str(), 0)) {
        StringBuffer msg;
        msg.append("(savingCertStore) ");
        msg.append(win32::win32ErrorText(win32::GetLastError()));
        log.logError(msg.getString());
        return false;
    }
    return true;
}
