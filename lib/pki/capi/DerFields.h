// DER fields that certificates and CRLs share: object identifiers as text,
// the two time forms as FILETIME, and extension lists as CERT_EXTENSIONs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pki/asn1/DerCursor.h"
#include "pki/capi/CapiTypes.h"

namespace capi {

bool oidText(const DerSlice &content, std::string &out);

// A FILETIME as one number of 100-nanosecond units, and the current time.
int64_t fileTimeTicks(const FILETIME &ft);
FILETIME fileTimeNow();

// UTCTime or GeneralizedTime in the Z form.
bool readTime(DerCursor &c, FILETIME &ft);

// The Extension elements the cursor holds. The records point into the DER
// under the cursor and into oids, which must outlive them.
bool readExtensionList(DerCursor c, std::vector<std::string> &oids, std::vector<CERT_EXTENSION> &exts);

} // namespace capi
