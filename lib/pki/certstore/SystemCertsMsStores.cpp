// The look-ups of a certificate source in the system stores "MY",
// "ADDRESSBOOK", "CA" and "ROOT" of the current user and the local machine:
// each search asks the stores in its own order and stops at the first hit,
// which is added to the repository. Every store is opened read-only.
#include <initializer_list>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/MsCertificate.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

namespace {

enum Store { kUserMy, kMachineMy, kUserAddressBook, kMachineAddressBook, kUserCa, kMachineCa, kUserRoot, kMachineRoot };

const char *const kLabels[] = {"MY current-user", "MY local-machine", "AddressBook current-user",
                               "AddressBook local-machine", "CA current-user", "CA local-machine",
                               "ROOT current-user", "ROOT local-machine"};
const char *const kContextNames[] = {"CurrentUser_MY", "LocalMachine_MY", "CurrentUser_ADDRESSBOOK",
                                     "LocalMachine_ADDRESSBOOK", "CurrentUser_CA", "LocalMachine_CA",
                                     "CurrentUser_ROOT", "LocalMachine_ROOT"};

const std::initializer_list<Store> kAllStores = {kUserMy, kMachineMy, kUserAddressBook, kMachineAddressBook,
                                                 kUserCa, kMachineCa, kUserRoot, kMachineRoot};
const std::initializer_list<Store> kIssuerOrder = {kUserCa, kMachineCa, kUserRoot, kMachineRoot,
                                                   kUserMy, kMachineMy, kUserAddressBook, kMachineAddressBook};

void openPair(CertificateStore *&user, CertificateStore *&machine, const wchar_t *name, LogBase &log)
{
    if (!user)
        user = CertificateStore::openCertStore(false, name, true, log);
    if (!machine)
        machine = CertificateStore::openCertStore(true, name, true, log);
}

void logVerbose(LogBase &log, const std::string &text)
{
    if (log.m_verboseLogging)
        log.logInfo(text.c_str());
}

} // namespace

bool SystemCerts::openMyStores(LogBase &log)
{
    if (!m_userMyStore)
        m_userMyStore = CertificateStore::openUserMyStore(true, log);
    if (!m_machineMyStore)
        m_machineMyStore = CertificateStore::openMachineMyStore(true, log);
    return true;
}

bool SystemCerts::openAddressBookStores(LogBase &log)
{
    openPair(m_userAddressBookStore, m_machineAddressBookStore, L"ADDRESSBOOK", log);
    return true;
}

bool SystemCerts::openCaStores(LogBase &log)
{
    openPair(m_userCaStore, m_machineCaStore, L"CA", log);
    return true;
}

bool SystemCerts::openRootStores(LogBase &log)
{
    openPair(m_userRootStore, m_machineRootStore, L"ROOT", log);
    return true;
}

void SystemCerts::closeStores()
{
    for (CertificateStore **s : {&m_machineCaStore, &m_userCaStore, &m_machineAddressBookStore,
                                 &m_userAddressBookStore, &m_userRootStore, &m_machineRootStore, &m_userMyStore,
                                 &m_machineMyStore}) {
        delete *s;
        *s = nullptr;
    }
}

CertificateStore *SystemCerts::msStore(int slot, LogBase &log)
{
    switch (slot) {
    case kUserMy:
    case kMachineMy:
        openMyStores(log);
        return slot == kUserMy ? m_userMyStore : m_machineMyStore;
    case kUserAddressBook:
    case kMachineAddressBook:
        openAddressBookStores(log);
        return slot == kUserAddressBook ? m_userAddressBookStore : m_machineAddressBookStore;
    case kUserCa:
    case kMachineCa:
        openCaStores(log);
        return slot == kUserCa ? m_userCaStore : m_machineCaStore;
    default:
        openRootStores(log);
        return slot == kUserRoot ? m_userRootStore : m_machineRootStore;
    }
}

MsCertificate *SystemCerts::msFindMsCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msFindMsCertBySerialAndIssuerCN");
    if (log.m_verboseLogging) {
        log.logData("certSerialNumber", serialHex ? serialHex : "");
        log.logData("certIssuerCN", issuer ? issuer : "");
    }
    for (Store s : kAllStores) {
        CertificateStore *store = msStore(s, log);
        if (!store)
            continue;
        if (MsCertificate *found = store->findCertBySerialAndIssuerCN(serialHex, issuer, log)) {
            logVerbose(log, std::string("Found match in ") + kLabels[s] + " certificate store.");
            return found;
        }
        logVerbose(log, std::string("No match found in ") + kLabels[s] + " certificate store.");
    }
    return nullptr;
}

bool SystemCerts::msAddCertBySerialAndIssuerCN(const char *serialHex, const char *issuer, bool noKeyAccess,
                                               XString &dnValues, XString &dnWithNames, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msAddCertBySerialAndIssuerCN");
    dnValues.clear();
    dnWithNames.clear();
    MsCertificate *found = msFindMsCertBySerialAndIssuerCN(serialHex, issuer, log);
    return found && msAddCert(found, noKeyAccess, dnValues, dnWithNames, log);
}

bool SystemCerts::msFindCertBySubjectKeyId(bool rootsOnly, const char *keyIdBase64, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msFindCertBySubjectKeyId");
    if (log.m_verboseLogging)
        log.logData("subjectKeyId", keyIdBase64 ? keyIdBase64 : "");
    for (Store s : kAllStores) {
        if (rootsOnly && s != kUserRoot && s != kMachineRoot)
            continue;
        CertificateStore *store = msStore(s, log);
        if (!store)
            continue;
        const bool preferSelfIssued = s >= kUserCa;
        if (MsCertificate *found = store->findCertBySubjectKeyId(keyIdBase64, preferSelfIssued, log)) {
            logVerbose(log, std::string("Found match in ") + kLabels[s] + " certificate store.");
            XString v, w;
            return msAddCert(found, noKeyAccess, v, w, log);
        }
        logVerbose(log, std::string("No match found in ") + kLabels[s] + " certificate store.");
    }
    return false;
}

bool SystemCerts::msFindIssuer(Certificate *cert, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msFindIssuer");
    const bool found = msAddIssuer2(cert, noKeyAccess, log) || msAddIssuer1(cert, noKeyAccess, log);
    if (log.m_verboseLogging)
        log.logDataLong("success", found ? 1 : 0);
    return found;
}

namespace {

// A context of the certificate for the store searches, made from its DER (the certificate keeps none).
MsCertificate *contextOf(Certificate *cert, LogBase &log)
{
    DataBuffer der;
    if (!cert || !cert->getDer(der))
        return nullptr;
    LogNull quiet;
    MsCertificate *ms = MsCertificate::msCert_createFromDer(der.getData(), der.getSize(), quiet);
    if (ms && log.m_verboseLogging) {
        XString dn;
        ms->getSubjectDn(dn);
        log.logDataXString("FindIssuerForCertDN", dn);
    }
    return ms;
}

} // namespace

bool SystemCerts::msAddIssuer1(Certificate *cert, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msAddIssuer1");
    MsCertificate *self = contextOf(cert, log);
    if (!self)
        return false;
    delete self;
    LogNull quiet;
    DataBuffer aki;
    XString issuerCn;
    cert->getAuthorityKeyId(aki, nullptr, quiet);
    cert->getIssuerPart("CN", issuerCn, quiet);
    if (log.m_verboseLogging) {
        log.logDataHex("authorityKeyIdentifier", aki);
        log.logDataXString("issuerCN", issuerCn);
    }
    for (Store s : kIssuerOrder) {
        CertificateStore *store = msStore(s, log);
        const bool allowSelfIssued = s == kUserRoot || s == kMachineRoot || s == kUserMy || s == kMachineMy;
        if (MsCertificate *found = store ? store->findCertByCnAndKeyId(issuerCn, aki, allowSelfIssued, log) : nullptr) {
            logVerbose(log, std::string("Found issuer in ") + kLabels[s] + " cert store.");
            XString v, w;
            return msAddCert(found, noKeyAccess, v, w, log);
        }
    }
    logVerbose(log, "Did not find the issuer certificate.");
    return false;
}

bool SystemCerts::msAddIssuer2(Certificate *cert, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msAddIssuer2");
    MsCertificate *self = contextOf(cert, log);
    if (!self)
        return false;
    for (Store s : kIssuerOrder) {
        CertificateStore *store = msStore(s, log);
        if (MsCertificate *found = store ? store->msFindIssuer(*self, log) : nullptr) {
            const bool root = s == kUserRoot || s == kMachineRoot;
            logVerbose(log, std::string("Found issuer in ") + kLabels[s] + (root ? " cert store.." : " cert store."));
            delete self;
            XString v, w;
            return msAddCert(found, noKeyAccess, v, w, log);
        }
    }
    delete self;
    logVerbose(log, "Did not find the issuer certificate.");
    return false;
}

bool SystemCerts::msFindByCommonName(XString &commonName, bool noKeyAccess, XString &dnValues, XString &dnWithNames,
                                     LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msFindByCommonName");
    for (Store s : kAllStores) {
        CertificateStore *store = msStore(s, log);
        if (!store)
            continue;
        LogContextExitor storeCtx(log, kContextNames[s], log.m_verboseLogging);
        if (MsCertificate *found = store->findByCommonName(commonName, log)) {
            log.logInfo("found certificate.");
            return msAddCert(found, noKeyAccess, dnValues, dnWithNames, log);
        }
    }
    return false;
}

bool SystemCerts::msAddBySubjectPart(const char *part, XString &value, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogNull quiet;
    LogBase &searchLog = log.m_verboseLogging ? log : static_cast<LogBase &>(quiet);
    LogContextExitor ctx(searchLog, "msAddBySubjectPart");
    struct Step {
        Store store;
        const char *context;
        const char *hit;
    };
    static const Step kSteps[] = {
        {kUserMy, "CurrentUserMyCertStore", "Found cert in CurrentUser/MY"},
        {kMachineMy, "LocalMachineMyCertStore", "Found cert in LocalMachine/MY"},
        {kUserCa, "CurrentUserCaCertStore", "Found cert in CurrentUser/CA"},
        {kMachineCa, "LocalMachineCaCertStore", "Found cert in LocalMachine/CA"},
        {kUserRoot, "CurrentUserRootCertStore", "Found cert in CurrentUser/ROOT"},
        {kMachineRoot, "LocalMachineRootCertStore", "Found cert in LocalMachine/ROOT"},
    };
    for (const Step &step : kSteps) {
        CertificateStore *store = msStore(step.store, searchLog);
        if (!store)
            continue;
        LogContextExitor storeCtx(searchLog, step.context, searchLog.m_verboseLogging);
        if (MsCertificate *found = store->findBySubjectPart(part, value, searchLog)) {
            logVerbose(searchLog, step.hit);
            XString v, w;
            return msAddCert(found, noKeyAccess, v, w, searchLog);
        }
    }
    return false;
}

bool SystemCerts::msFindByEmail(XString &email, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msFindByEmail");
    for (Store s : {kUserMy, kMachineMy, kUserAddressBook, kMachineAddressBook}) {
        CertificateStore *store = msStore(s, log);
        MsCertificate *found = store ? store->findByEmailAddress(email, log) : nullptr;
        if (!found)
            continue;
        if (s == kUserMy || s == kUserAddressBook) {
            XString dn;
            found->getSubjectDn(dn);
            log.logDataXString("subjectDN", dn);
        }
        XString v, w;
        return msAddCert(found, noKeyAccess, v, w, log);
    }
    return false;
}

bool SystemCerts::msAddCert(MsCertificate *ms, bool noKeyAccess, XString &dnValues, XString &dnWithNames,
                            LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "msAddCert", log.m_verboseLogging);
    if (!ms) {
        log.logError("no msCert");
        return false;
    }
    dnValues.clear();
    dnWithNames.clear();
    // The certificate takes the context over and, unless asked not to, keeps the key its container exports.
    Certificate *made = Certificate::createFromMsCert(ms, noKeyAccess, log);
    CertificateHolder *holder = made ? CertificateHolder::createFromCert(made, log) : nullptr;
    if (made && !holder)
        delete made;
    Certificate *cert = holder ? holder->getCertPtr(log) : nullptr;
    if (!cert) {
        delete holder;
        log.logError("no pHolder");
        return false;
    }
    cert->getSubjectDnValues(dnValues, log);
    cert->getSubjectDN(dnWithNames, log);
    const bool ok = addCertificate_2(cert, log);
    delete holder;
    return ok;
}
