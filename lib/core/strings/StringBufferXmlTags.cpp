// StringBuffer: XML start tags with their attributes.
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/StringPair.h"

namespace zandrel {

// '<', the name and each attribute as name="value", the value always escaped.
bool StringBuffer::appendStartTagOpen(const char *name, ExtPtrArray *attributes)
{
    if (!appendChar('<') || !append(name))
        return false;
    int32_t n = attributes ? attributes->getSize() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const StringPair *pair = static_cast<const StringPair *>(attributes->elementAt(i));
        if (!pair)
            continue;
        if (!appendChar(' ') || !append(pair->getKey()) || !appendChar2('=', '"') ||
            !appendXmlEscaped(pair->getValue()) || !appendChar('"'))
            return false;
    }
    return true;
}

} // namespace zandrel
