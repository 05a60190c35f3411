// Parses hostile XML, serializes it in both layouts, reads the result back
// and runs a few path queries. The first byte picks auto-trim and the paths.
#include <cstddef>
#include <cstdint>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"

namespace {

const char *const kPaths[] = {"*", "[0]|*", "/T/a|*", "/A/*:x,id,*|(id)", "..|[1]|$", "a|b[i]|*", "/C/b,*|{x}|*", "|"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    StringBuffer text;
    text.appendN(data + 1, uint32_t(size - 1));
    ClsXml *xml = ClsXml::create();
    if (!xml)
        return 0;
    LogNull log;
    if (xml->loadXml(text, (mode & 1) != 0, log)) {
        StringBuffer indented, compact;
        xml->getXml(false, indented, log);
        xml->getXml(true, compact, log);
        ClsXml *again = ClsXml::create();
        if (again) {
            again->loadXml(compact, (mode & 1) != 0, log);
            ClsBase::releaseIfValid(again);
        }
        XString out;
        for (uint32_t i = 0; i < 3; ++i)
            xml->zandrelPath(kPaths[(mode >> (1 + i)) % (sizeof kPaths / sizeof *kPaths)], out, log);
    }
    ClsBase::releaseIfValid(xml);
    return 0;
}
