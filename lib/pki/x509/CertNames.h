// The names a certificate is known by, sliced from its DER for the name
// constraints of the CAs above it.
#pragma once

#include <cstdint>
#include <vector>

#include "pki/asn1/DerCursor.h"

struct CertDerParts;

// One GeneralName: its context tag and content (for a directoryName, the
// Name element whole).
struct GeneralNameRef {
    uint32_t tag = 0;
    DerSlice value;
};

namespace generalname {
constexpr uint32_t kOther = 0, kRfc822 = 1, kDns = 2, kDirectory = 4, kIp = 7;
} // namespace generalname

// Whether the content of a GeneralNames SEQUENCE holds only well-formed
// names; each is appended to out.
bool readGeneralNames(DerSlice content, std::vector<GeneralNameRef> &out);

// The subject, its alternative names, the emailAddress attributes of the
// subject and, for a leaf without a dNSName, the common names that read as
// host names (as TLS clients still match them).
struct CertNames {
    DerSlice subject; // the Name element whole
    std::vector<GeneralNameRef> altNames;
    std::vector<DerSlice> subjectEmails;
    std::vector<DerSlice> hostCommonNames;

    // san: the subjectAltName value, empty for none. False when it or the
    // subject is malformed.
    bool read(const CertDerParts &parts, DerSlice san, bool leaf);
};

// The RDNs of a Name element, each as its SET's content; false when malformed.
bool readRdns(DerSlice name, std::vector<DerSlice> &out);

// Calls f(oid, value content, value header) for every attribute of every RDN
// of a Name element; false when the Name is malformed.
template <class F> bool forEachNameAttribute(DerSlice name, F &&f)
{
    std::vector<DerSlice> rdns;
    if (!readRdns(name, rdns))
        return false;
    for (const DerSlice &set : rdns) {
        DerCursor attrs{set.p, set.n};
        while (attrs.n > 0) {
            DerSlice atv, oid, value;
            Tlv t;
            if (!attrs.takeContent(0, 16, atv))
                return false;
            DerCursor c{atv.p, atv.n};
            if (!c.takeContent(0, 6, oid) || !c.take(value, t) || c.n != 0)
                return false;
            f(oid, DerSlice{value.p + t.headerLen, t.dataLen}, t);
        }
    }
    return true;
}
