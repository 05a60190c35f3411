// The revocation check's HTTP exchanges, over the library's HTTP client: a
// CRL fetched from a distribution point and an OCSP request posted to a
// responder.
#pragma once

#include <cstdint>
#include <string>

namespace capi {

// The body of an http:// or https:// URL; false for any other scheme, a
// failed exchange, an error status or a body over the size limit.
bool fetchCrl(const std::string &url, uint32_t timeoutMs, std::string &body);

// The responder's answer to a DER OCSPRequest (POST, application/ocsp-request);
// the same refusals.
bool postOcsp(const std::string &url, uint32_t timeoutMs, const std::string &request, std::string &response);

} // namespace capi
