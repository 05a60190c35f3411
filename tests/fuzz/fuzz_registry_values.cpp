// Reads hostile ".values" files of the registry store, and what it writes from
// them must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/RegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace win32::regstore;
    const KeyValues read = decodeValues(std::string_view(reinterpret_cast<const char *>(data), size));
    const KeyValues again = decodeValues(encodeValues(read));
    if (again.keyName != read.keyName || again.values.size() != read.values.size())
        std::abort();
    for (size_t i = 0; i < read.values.size(); ++i)
        if (again.values[i].name != read.values[i].name || again.values[i].type != read.values[i].type ||
            again.values[i].data != read.values[i].data)
            std::abort();
    return 0;
}
