// The OCSP leg of the revocation check: the responders the certificate's
// authority information access names are asked in turn (RFC 6960), with a
// nonce; an answer counts only when signed by the issuer or by a responder
// the issuer made for OCSP signing, about this certificate, and fresh.
#pragma once

#include <string>

#include "pki/capi/CapiTypes.h"

namespace capi {

enum class OcspVerdict { None, Good, Revoked };

// What one responder's DER answer says about the certificate, when the request
// carried the nonce.
OcspVerdict ocspAnswerStatus(const std::string &answer, PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer,
                             const std::string &nonce, DWORD &reason);

// asked: a responder was named, so an open status is an offline one.
OcspVerdict askOcspResponders(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, DWORD &reason, bool &asked);

} // namespace capi
