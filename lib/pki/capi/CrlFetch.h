// Fetching a CRL from a distribution point, over the library's HTTP client.
#pragma once

#include <cstdint>
#include <string>

namespace capi {

// The body of an http:// or https:// URL; false for any other scheme, a
// failed exchange, an error status or a body over the CRL size limit.
bool fetchCrl(const std::string &url, uint32_t timeoutMs, std::string &body);

} // namespace capi
