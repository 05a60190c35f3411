// The authenticated attributes every new SignerInfo carries: content type,
// signing time, message digest, the CAdES attributes when asked for,
// S/MIME capabilities and the two encryption-key preferences. The SET is in
// DER order (sorted by encoding); the signature is made over its DER.
#pragma once

class Asn1;
class Certificate;
class DataBuffer;
class LogBase;
class _clsCades;

// A new SET with one reference, or null (a policy id that is not an OID fails the signature).
Asn1 *buildAuthenticatedAttributes(const DataBuffer &contentDigest, Certificate &cert, _clsCades &cades,
                                   LogBase &log);

// INTEGER of the certificate's serial (hex text decoded), or null.
Asn1 *serialNumberAsn(Certificate &cert, LogBase &log);
