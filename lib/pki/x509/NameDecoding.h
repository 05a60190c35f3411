// The decoding of X.501 Names and X.509 GeneralNames as certificates and
// name constraints carry them: every element must decode whole as its form,
// so that a name that cannot be read is never passed over as another.
#pragma once

#include <cstdint>
#include <vector>

#include "pki/asn1/DerCursor.h"
#include "pki/x509/AttributeValue.h"

// One GeneralName: its context tag and content (for a directoryName, the
// Name element whole).
struct GeneralNameRef {
    uint32_t tag = 0;
    DerSlice value;
};

namespace generalname {
constexpr uint32_t kOther = 0, kRfc822 = 1, kDns = 2, kX400 = 3, kDirectory = 4, kEdiParty = 5, kUri = 6, kIp = 7,
                   kRegisteredId = 8;

// Where a GeneralName stands: an iPAddress is an address in a certificate's
// names, an address and its mask in a subtree.
enum class Use { AltName, Subtree };
} // namespace generalname

// Whether the content of a GeneralNames SEQUENCE holds only names that decode
// whole as their form; each is appended to out.
bool readGeneralNames(DerSlice content, generalname::Use use, std::vector<GeneralNameRef> &out);

// The RDNs of a Name element, each as its SET's content; false unless the
// Name decodes whole: non-empty SETs of { OBJECT IDENTIFIER, value }, each
// value a string or a SEQUENCE or SET that is DER at every depth.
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
