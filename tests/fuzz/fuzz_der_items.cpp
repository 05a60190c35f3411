// Decodes hostile DER/BER into AsnItem trees and writes them back as DER.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Der.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    bool abort = false;
    uint32_t consumed = 0;
    ExtPtrArray *items = Der::decodeToItems(data, uint32_t(size), false, 1, false, abort, consumed, log);
    if (items) {
        for (int i = 0; i < items->getSize(); ++i)
            if (auto *item = static_cast<AsnItem *>(items->elementAt(i))) {
                DataBuffer der;
                Der::encodeAsnItem(*item, der);
            }
        ZandrelObject::deleteObject(items);
    }
    return 0;
}
