// Hostile certificate paths through the critical-extension and
// name-constraint checks: the input is the path's DER elements one after
// another, leaf first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pki/asn1/DerCursor.h"
#include "pki/x509/PathConstraints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<DerSlice> path;
    DerCursor c{data, uint32_t(size)};
    DerSlice cert;
    Tlv t;
    while (path.size() < 8 && c.take(cert, t))
        path.push_back(cert);
    pathconstraints::check(path);
    return 0;
}
