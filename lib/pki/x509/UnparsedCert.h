// A root as the trusted-root caches keep it: its subject DN text (values
// only, the caches' key) and its DER, parsed only when needed.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/XString.h"

class UnparsedCert : public ZandrelObject {
public:
    XString subjectDn;
    DataBuffer der;
};
