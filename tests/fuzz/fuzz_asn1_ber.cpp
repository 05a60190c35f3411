// Decodes hostile BER into Asn1 trees (deep, and shallow then expanded), and
// re-encodes what was decoded both ways.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/Asn1.h"

namespace {

void visit(Asn1 *node, int depth)
{
    // The input decides how deep the tree goes, so the limit keeps the recursion from using up the
    // stack.
    if (!node || depth > 80)
        return;
    StringBuffer oid;
    DataBuffer bytes;
    // The getters run on every node whatever its tag, so each also meets content of the wrong
    // type.
    node->getOidString(oid);
    node->getIntValue();
    node->getBitStringBytes(bytes);
    LogNull log;
    // Expanding comes before the loop, so that children decoded only now are counted and visited.
    node->decodeDeferred(false, log);
    for (int i = 0; i < node->numSubItems(); ++i)
        visit(node->getSubItem(i), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    ExtPtrArray list;
    // The list frees the decoded holders when it goes out of scope.
    list.setOwnsItems(true);
    uint32_t consumed = 0;
    Asn1::decodeBer(data, uint32_t(size), list, 0, true, consumed, log);
    // The decoder's result is not checked: whatever it put in the list, even from broken input, is
    // encoded.
    for (int i = 0; i < list.getSize(); ++i) {
        auto *holder = static_cast<RefCountedObjectOwner *>(list.elementAt(i));
        auto *node = holder ? static_cast<Asn1 *>(holder->get()) : nullptr;
        if (!node)
            continue;
        DataBuffer der, kept;
        node->encodeToDer(der, false, log);
        node->encodeToDer(kept, true, log);
    }
    if (Asn1 *lazy = Asn1::decodeToAsnLazy(data, uint32_t(size), log)) {
        // Visiting first means the encoder below works on the expanded tree.
        visit(lazy, 0);
        DataBuffer der;
        lazy->encodeToDer(der, false, log);
        lazy->release();
    }
    return 0;
}
