// The checks every chain validator shares beyond signatures and dates: no
// certificate of the path may carry a critical extension this library does
// not process (RFC 5280 4.2), nor one extension twice, and every name a
// certificate carries must lie within the nameConstraints of each CA above
// it (RFC 5280 4.2.1.10; a self-issued CA certificate below the top is not
// held to them).
#pragma once

#include <cstddef>
#include <vector>

#include "pki/asn1/DerCursor.h"

class LogBase;
class ZandrelX509;

namespace pathconstraints {

enum class Fault {
    None,
    Malformed,               // a certificate or extension that does not decode
    NameMalformed,           // a name constraint, or a name under one, that does not decode whole
    UnknownCritical,         // a critical extension not processed here
    NameConstraintUnsupported, // a constraint form or range not processed here
    NameNotPermitted,
    NameExcluded,
};

struct Verdict {
    Fault fault = Fault::None;
    size_t cert = 0; // the path index of the certificate at fault
    bool ok() const { return fault == Fault::None; }
};

// path: each certificate's DER, leaf first, the anchor last.
Verdict check(const std::vector<DerSlice> &path);

// Logs the fault as an error; returns verdict.ok().
bool logVerdict(const Verdict &verdict, LogBase &log);

// The check over loaded certificates, leaf first, with the fault logged.
bool holds(const std::vector<ZandrelX509 *> &path, LogBase &log);

} // namespace pathconstraints
