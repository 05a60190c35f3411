// The nameConstraints of a CA certificate (RFC 5280 4.2.1.10) and the test of
// the names a certificate below it carries: dNSName, rfc822Name, iPAddress
// and directoryName subtrees, permitted and excluded. A subtree of any other
// form, or with a minimum or maximum, cannot be honoured and fails closed;
// a subtree or a name under one that does not decode whole is malformed.
#pragma once

#include <vector>

#include "pki/x509/CertNames.h"

enum class NameCheck { Ok, Malformed, Unsupported, NotPermitted, Excluded };

class NameConstraints {
public:
    // value: the extension's DER value.
    NameCheck parse(DerSlice value);
    NameCheck check(const CertNames &names) const;

private:
    NameCheck checkOne(uint32_t tag, DerSlice name) const;

    std::vector<GeneralNameRef> m_permitted, m_excluded;
};
