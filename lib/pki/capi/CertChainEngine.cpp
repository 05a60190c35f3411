// The chain engine: the chain is built by the certificate sources' own
// chain code over the system stores (and the caller's extra store), then
// every link is checked for its signature and its time, the path for
// critical extensions and name constraints, and the root counts
// as trusted only when its DER is in a ROOT store. Revocation is not part of
// a chain built here: CertVerifyRevocation asks for it.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/capi/CapiObjects.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/DerFields.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/PathConstraints.h"
#include "pki/x509/ZandrelX509.h"
#include "platform/win32/LastError.h"

namespace capi {

// Holds everything one returned chain points at, so that a single delete frees it. context leads
// to simplePtr, that to simple, and simple to elementPtrs and elements, all owned by this same
// object; copying or moving a filled one would leave those pointers aimed at the old object.
struct CapiChain {
    CERT_CHAIN_CONTEXT context{}; // first: a PCCERT_CHAIN_CONTEXT leads back here
    CERT_SIMPLE_CHAIN simple{};
    CERT_SIMPLE_CHAIN *simplePtr = &simple;
    std::vector<CERT_CHAIN_ELEMENT> elements;
    std::vector<CERT_CHAIN_ELEMENT *> elementPtrs;

    // Drops the one reference per element that CertGetCertificateChain handed over from its path
    // vector.
    ~CapiChain()
    {
        for (CERT_CHAIN_ELEMENT &e : elements)
            CertFreeCertificateContext(e.pCertContext);
    }
};

namespace {

struct SourcesRelease {
    void operator()(SystemCerts *s) const { s->release(); }
};

// Both ends belong to the validity period: a time equal to NotBefore or NotAfter is still inside,
// and one tick beyond either is outside.
bool outsideValidity(PCCERT_CONTEXT c, const FILETIME &when)
{
    const int64_t t = fileTimeTicks(when);
    return t < fileTimeTicks(c->pCertInfo->NotBefore) || t > fileTimeTicks(c->pCertInfo->NotAfter);
}

// Looks in the current user's ROOT store first and then the machine's. A store that does not open
// is passed over, so if neither opens the root counts as untrusted.
bool inRootStore(PCCERT_CONTEXT root)
{
    for (DWORD location : {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE}) {
        HCERTSTORE s = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location | CERT_STORE_READONLY_FLAG, L"ROOT");
        if (!s)
            continue;
        PCCERT_CONTEXT hit = CertFindCertificateInStore(s, 0, 0, CERT_FIND_EXISTING, root, nullptr);
        if (hit)
            CertFreeCertificateContext(hit);
        CertCloseStore(s, 0);
        if (hit)
            return true;
    }
    return false;
}

// Whether the certificate's signature was made with the issuer's key.
bool signedBy(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer)
{
    LogNull quiet;
    ZandrelX509 *subject = ZandrelX509::create(), *signer = ZandrelX509::create();
    DataBuffer a, b;
    a.append(cert->pbCertEncoded, cert->cbCertEncoded);
    b.append(issuer->pbCertEncoded, issuer->cbCertEncoded);
    const bool ok = subject && signer && subject->loadX509Der(a, quiet) && signer->loadX509Der(b, quiet) &&
                    subject->signatureMadeBy(*signer, quiet);
    for (ZandrelX509 *x : {subject, signer})
        if (x) {
            x->addRef();
            x->release();
        }
    return ok;
}

void addStoreTo(HCERTSTORE store, SystemCerts &sources, LogBase &log)
{
    // CertEnumCertificatesInStore frees the context passed in as the previous one, so the loop
    // needs no free of its own as long as it runs to the end; breaking out early would leak the
    // current context. A null store gives no rounds.
    for (PCCERT_CONTEXT c = store ? CertEnumCertificatesInStore(store, nullptr) : nullptr; c;
         c = CertEnumCertificatesInStore(store, c)) {
        DataBuffer der;
        der.append(c->pbCertEncoded, c->cbCertEncoded);
        sources.addCertDer(der, log);
    }
}

// The certificates from the start to the last issuer found, as contexts; cyclic
// when the walk stopped on a loop or an overlong chain.
bool buildPath(PCCERT_CONTEXT start, HCERTSTORE additional, std::vector<PCCERT_CONTEXT> &path, bool &cyclic)
{
    LogNull quiet;
    std::unique_ptr<SystemCerts, SourcesRelease> sources(SystemCerts::create());
    if (!sources)
        return false;
    sources->addRef();
    addStoreTo(additional, *sources, quiet);
    addStoreTo(start->hCertStore, *sources, quiet);
    Certificate *first = Certificate::certCreateFromDer(start->pbCertEncoded, start->cbCertEncoded, nullptr, quiet);
    if (!first)
        return false;
    first->addRef();
    ExtPtrArray holders;
    holders.setOwnsItems(true);
    bool reachedRoot = false;
    // A false result is not a failure of buildPath: the holders gathered so far still become the
    // path, and the caller marks its last element.
    cyclic = !sources->buildCertChain(first, true, true, holders, reachedRoot, quiet);
    first->release();
    // Element 0 is the caller's own context with one more reference, so it keeps its store and
    // properties; the loop therefore starts at 1 and makes fresh contexts for the issuers only.
    path.push_back(CertDuplicateCertificateContext(start));
    for (int32_t i = 1; i < holders.getSize(); ++i) {
        Certificate *c = CertificateHolder::certAt(holders, i, quiet);
        DataBuffer der;
        PCCERT_CONTEXT ctx = c && c->getDer(der) ? CertCreateCertificateContext(X509_ASN_ENCODING, der.getData(),
                                                                               der.getSize())
                                                : nullptr;
        // Stopping here cuts the path short, and linkStatus then reports a partial chain unless
        // the last certificate kept is self-issued.
        if (!ctx)
            break;
        path.push_back(ctx);
    }
    return true;
}

// Compares the encoded names byte for byte, so equal text in two different string types does not
// match.
bool selfIssued(PCCERT_CONTEXT c)
{
    const CERT_NAME_BLOB &s = c->pCertInfo->Subject, &i = c->pCertInfo->Issuer;
    return s.cbData == i.cbData && std::equal(s.pbData, s.pbData + s.cbData, i.pbData);
}

// Judges path[i] against its issuer at path[i + 1], or, for the last one, as a root. Only the last
// can be given the self-signed, untrusted-root or partial-chain bits.
CERT_TRUST_STATUS linkStatus(const std::vector<PCCERT_CONTEXT> &path, size_t i, const FILETIME &when)
{
    CERT_TRUST_STATUS st{};
    PCCERT_CONTEXT c = path[i];
    if (outsideValidity(c, when))
        st.dwErrorStatus |= CERT_TRUST_IS_NOT_TIME_VALID;
    if (i + 1 < path.size()) {
        const CapiCert *me = certOf(c), *issuer = certOf(path[i + 1]);
        // The empty test keeps two certificates without key identifiers from counting as a key
        // match, since two empty strings compare equal.
        st.dwInfoStatus |= !me->authorityKeyId.empty() && me->authorityKeyId == issuer->subjectKeyId
                               ? CERT_TRUST_HAS_KEY_MATCH_ISSUER
                               : CERT_TRUST_HAS_NAME_MATCH_ISSUER;
        if (!signedBy(c, path[i + 1]))
            st.dwErrorStatus |= CERT_TRUST_IS_NOT_SIGNATURE_VALID;
    } else if (selfIssued(c)) {
        st.dwInfoStatus |= CERT_TRUST_IS_SELF_SIGNED | CERT_TRUST_HAS_NAME_MATCH_ISSUER;
        if (!signedBy(c, c))
            st.dwErrorStatus |= CERT_TRUST_IS_NOT_SIGNATURE_VALID;
        if (!inRootStore(c))
            st.dwErrorStatus |= CERT_TRUST_IS_UNTRUSTED_ROOT;
    } else {
        st.dwErrorStatus |= CERT_TRUST_IS_PARTIAL_CHAIN;
    }
    return st;
}

// The status bit of the shared path checks' fault, for the certificate at fault.
DWORD constraintStatus(pathconstraints::Fault f)
{
    using pathconstraints::Fault;
    switch (f) {
    case Fault::None:
        return 0;
    case Fault::UnknownCritical:
        return CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT;
    case Fault::NameConstraintUnsupported:
        return CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT;
    case Fault::NameNotPermitted:
        return CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT;
    case Fault::NameExcluded:
        return CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT;
    default:
        return CERT_TRUST_INVALID_EXTENSION;
    }
}

pathconstraints::Verdict checkConstraints(const std::vector<PCCERT_CONTEXT> &path)
{
    std::vector<DerSlice> ders;
    for (PCCERT_CONTEXT c : path)
        ders.push_back(DerSlice{c->pbCertEncoded, c->cbCertEncoded});
    return pathconstraints::check(ders);
}

} // namespace

// TRUE means only that a chain was built. Expiry, a bad signature or an untrusted root is reported
// in TrustStatus, which the caller has to read.
BOOL CertGetCertificateChain(HCERTCHAINENGINE engine, PCCERT_CONTEXT cert, const FILETIME *time,
                             HCERTSTORE additional, const CERT_CHAIN_PARA *para, DWORD flags, void *reserved,
                             PCCERT_CHAIN_CONTEXT *out)
{
    if (out)
        *out = nullptr;
    if (engine || !cert || !para || para->cbSize < 16 || flags || reserved || !out) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    std::vector<PCCERT_CONTEXT> path;
    bool cyclic = false;
    auto *chain = new (std::nothrow) CapiChain();
    // Until the elements are filled the chain owns no certificates, so this branch frees the
    // path's references itself before deleting the chain.
    if (!chain || !buildPath(cert, additional, path, cyclic)) {
        for (PCCERT_CONTEXT c : path)
            CertFreeCertificateContext(c);
        delete chain;
        win32::SetLastError(CRYPT_E_NOT_FOUND);
        return FALSE;
    }
    const FILETIME when = time ? *time : fileTimeNow();
    const pathconstraints::Verdict constraints = checkConstraints(path);
    for (size_t i = 0; i < path.size(); ++i) {
        CERT_CHAIN_ELEMENT e{sizeof(CERT_CHAIN_ELEMENT), path[i], linkStatus(path, i, when)};
        if (i == constraints.cert)
            e.TrustStatus.dwErrorStatus |= constraintStatus(constraints.fault);
        // A walk that never ended has no root to distrust, so that bit is cleared on the last
        // element. If untrusted-root and time errors were set before, then time, cyclic and
        // partial-chain remain.
        if (cyclic && i + 1 == path.size())
            e.TrustStatus.dwErrorStatus = (e.TrustStatus.dwErrorStatus & ~CERT_TRUST_IS_UNTRUSTED_ROOT) |
                                          CERT_TRUST_IS_CYCLIC | CERT_TRUST_IS_PARTIAL_CHAIN;
        // The chain's status is the union of its elements': one expired intermediate marks the
        // whole chain as not time valid.
        chain->simple.TrustStatus.dwErrorStatus |= e.TrustStatus.dwErrorStatus;
        chain->simple.TrustStatus.dwInfoStatus |= e.TrustStatus.dwInfoStatus;
        chain->elements.push_back(e);
    }
    // Taken only after the last push_back, because growth of elements may move its storage and
    // leave earlier addresses dangling.
    for (CERT_CHAIN_ELEMENT &e : chain->elements)
        chain->elementPtrs.push_back(&e);
    chain->simple.cbSize = sizeof(CERT_SIMPLE_CHAIN);
    chain->simple.cElement = DWORD(chain->elements.size());
    chain->simple.rgpElement = chain->elementPtrs.data();
    chain->context.cbSize = sizeof(CERT_CHAIN_CONTEXT);
    chain->context.TrustStatus = chain->simple.TrustStatus;
    chain->context.cChain = 1;
    chain->context.rgpChain = &chain->simplePtr;
    *out = &chain->context;
    return TRUE;
}

void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT chain)
{
    // The cast holds only for contexts made by CertGetCertificateChain; null is accepted, as
    // delete does nothing with it.
    delete reinterpret_cast<CapiChain *>(const_cast<CERT_CHAIN_CONTEXT *>(chain));
}

} // namespace capi
