/*
 * Judges a certificate path, leaf first, by its critical extensions and name constraints. holds
 * copies the DER of the loaded certificates and passes slices of the copies to check, which reads
 * the extensions of the whole path before it turns to names, then applies each constraint to the
 * certificates below its holder. The first fault found ends the work, and logVerdict turns it and
 * its path index into log entries. The slices own nothing, so the DER must outlive the call to
 * check.
 */
#include "pki/x509/PathConstraints.h"

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/x509/CertDerParts.h"
#include "pki/x509/CertNames.h"
#include "pki/x509/NameConstraints.h"
#include "pki/x509/ZandrelX509.h"

namespace pathconstraints {

namespace {

// The DER content of the 2.5.29.x arcs this library acts on.
constexpr unsigned char kKeyUsage = 15, kSubjectAltName = 17, kBasicConstraints = 19, kNameConstraints = 30,
                        kCertificatePolicies = 32, kExtendedKeyUsage = 37;

bool isIdCe(DerSlice oid, unsigned char arc) { return oid.n == 3 && oid.p[0] == 0x55 && oid.p[1] == 0x1D && oid.p[2] == arc; }

// certificatePolicies counts as processed: no policy is ever required of a
// path here, and without one the policies cannot make a path fail.
bool processed(DerSlice oid)
{
    for (unsigned char arc : {kKeyUsage, kSubjectAltName, kBasicConstraints, kNameConstraints, kCertificatePolicies,
                              kExtendedKeyUsage})
        if (isIdCe(oid, arc))
            return true;
    return false;
}

// The slices point into the DER given to check; a null nameConstraints.p means the extension is
// absent.
struct PathCert {
    CertDerParts parts;
    DerSlice san, nameConstraints;
    bool selfIssued = false;
};

// Walks the extensions; false (with the fault) on a malformed, repeated or
// unknown critical one.
Fault readExtensions(PathCert &c)
{
    std::vector<DerSlice> seen;
    DerCursor list{c.parts.extensions.p, c.parts.extensions.n};
    while (list.n > 0) {
        DerSlice ext, oid, flag, value;
        if (!list.takeContent(0, 16, ext))
            return Fault::Malformed;
        DerCursor e{ext.p, ext.n};
        if (!e.takeContent(0, 6, oid))
            return Fault::Malformed;
        // DER leaves the flag out when it is false. Any non-zero byte counts as true, 0x01 as much
        // as 0xFF.
        bool critical = false;
        if (e.at(0, 1)) {
            if (!e.takeContent(0, 1, flag) || flag.n != 1)
                return Fault::Malformed;
            critical = flag.p[0] != 0;
        }
        if (!e.takeContent(0, 4, value) || e.n != 0)
            return Fault::Malformed;
        // Covers unknown extensions too. Without it a second subjectAltName would replace the
        // first in c.san unnoticed.
        for (const DerSlice &s : seen)
            if (s.equals(oid))
                return Fault::Malformed;
        seen.push_back(oid);
        if (critical && !processed(oid))
            return Fault::UnknownCritical;
        if (isIdCe(oid, kSubjectAltName))
            c.san = value;
        else if (isIdCe(oid, kNameConstraints))
            c.nameConstraints = value;
    }
    return Fault::None;
}

// Compares encoded bytes, so the same name in another string type does not count as self-issued
// and the certificate stays bound by the constraints above it.
bool issuerIsSubject(const CertDerParts &parts)
{
    // The issuer Name comes right after tbsCertificate.signature.
    DerCursor c{parts.innerAlgId.p + parts.innerAlgId.n,
                uint32_t(parts.tbs.p + parts.tbs.n - (parts.innerAlgId.p + parts.innerAlgId.n))};
    DerSlice issuer;
    Tlv t;
    return c.take(issuer, t) && issuer.equals(parts.subject);
}

Fault fromNameCheck(NameCheck r)
{
    switch (r) {
    case NameCheck::Ok:
        return Fault::None;
    case NameCheck::Malformed:
        return Fault::NameMalformed;
    case NameCheck::Unsupported:
        return Fault::NameConstraintUnsupported;
    case NameCheck::NotPermitted:
        return Fault::NameNotPermitted;
    default:
        return Fault::NameExcluded;
    }
}

} // namespace

Verdict check(const std::vector<DerSlice> &path)
{
    std::vector<PathCert> certs(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        PathCert &c = certs[i];
        if (!c.parts.split(path[i].p, path[i].n))
            return {Fault::Malformed, i};
        if (Fault f = readExtensions(c); f != Fault::None)
            return {f, i};
        c.selfIssued = issuerIsSubject(c.parts);
    }
    std::vector<CertNames> names;
    // Starts at 1 because nothing lies below the leaf; the last certificate is included, so the
    // anchor's constraints bind too.
    for (size_t j = 1; j < certs.size(); ++j) {
        if (!certs[j].nameConstraints.p)
            continue;
        NameConstraints nc;
        if (Fault f = fromNameCheck(nc.parse(certs[j].nameConstraints)); f != Fault::None)
            return {f, j};
        // Names are decoded only once a constraint needs them: with constraints in certificates 2
        // and 3, j = 2 reads names 0 and 1, and j = 3 adds only 2.
        for (size_t i = names.size(); i < j; ++i) {
            names.emplace_back();
            if (!names.back().read(certs[i].parts, certs[i].san, i == 0))
                return {Fault::NameMalformed, i};
        }
        // The leaf is tested even when self-issued. Other self-issued certificates are passed over
        // here, but their names had to decode above.
        for (size_t i = 0; i < j; ++i)
            if (i == 0 || !certs[i].selfIssued)
                if (Fault f = fromNameCheck(nc.check(names[i])); f != Fault::None)
                    return {f, i};
    }
    return {};
}

bool logVerdict(const Verdict &verdict, LogBase &log)
{
    // Indexed by the value of Fault, so the entries must keep the order of that enum and grow with
    // it.
    static const char *const kText[] = {
        "",
        "A certificate of the chain or one of its extensions cannot be decoded.",
        "A name constraint of the chain, or a name of a certificate under one, cannot be decoded.",
        "A certificate of the chain has a critical extension that is not recognised.",
        "A name constraint of the chain has a form that is not supported.",
        "A name of a certificate is outside the permitted subtrees of an issuer's name constraints.",
        "A name of a certificate is within the excluded subtrees of an issuer's name constraints.",
    };
    if (verdict.ok())
        return true;
    log.logError(kText[int(verdict.fault)]);
    log.logDataLong("chainIndex", int32_t(verdict.cert));
    return false;
}

bool holds(const std::vector<ZandrelX509 *> &path, LogBase &log)
{
    // Sized once, before slices are taken, so that no buffer moves while a slice points into its
    // data.
    std::vector<DataBuffer> ders(path.size());
    std::vector<DerSlice> slices;
    for (size_t i = 0; i < path.size(); ++i) {
        path[i]->getDer(ders[i]);
        slices.push_back(DerSlice{ders[i].getData(), ders[i].getSize()});
    }
    return logVerdict(check(slices), log);
}

} // namespace pathconstraints
