// The CA bundle as one read-only store that every ROOT store shows before its
// own certificates. The bundle is read and parsed once per process, and again
// only after its path, size or modification time changed; the file is looked
// at once a second at most, so a chain check costs no file access.
#pragma once

#include <cstdint>

#include "pki/capi/CapiObjects.h"

namespace capi {

// The bundle's store with one reference for the caller (CertCloseStore
// releases it); an empty store when there is no bundle, null without memory.
HCERTSTORE sharedCaBundle();

// Whether the bundle holds this certificate byte for byte: a ROOT store
// look-up without opening one.
bool caBundleHolds(const unsigned char *der, uint32_t n);

} // namespace capi
