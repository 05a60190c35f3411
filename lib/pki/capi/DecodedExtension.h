// An extension decoded with CryptDecodeObject (its OID as the structure type)
// into a block of its own: the size is asked first, and a zero size or a
// failed decode leaves nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "pki/capi/Crypt32.h"

namespace capi {

class DecodedExtension {
public:
    explicit DecodedExtension(const CERT_EXTENSION &e)
    {
        DWORD n = 0;
        if (!CryptDecodeObject(0x10001, e.pszObjId, e.Value.pbData, e.Value.cbData, 0, nullptr, &n) || n == 0)
            return;
        m_block.resize((n + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        if (!CryptDecodeObject(0x10001, e.pszObjId, e.Value.pbData, e.Value.cbData, 0, m_block.data(), &n))
            m_block.clear();
    }

    template <class T>
    const T *as() const
    {
        return m_block.empty() ? nullptr : reinterpret_cast<const T *>(m_block.data());
    }

private:
    std::vector<uint64_t> m_block;
};

} // namespace capi
