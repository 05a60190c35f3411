// Keys generated once per test run and shared by the RSA tests.
#pragma once

#include <map>
#include <memory>

#include "core/log/LogBase.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"

namespace rsatest {

inline const rsa_key &generatedKey(uint32_t bits)
{
    static std::map<uint32_t, std::unique_ptr<rsa_key>> keys;
    auto &slot = keys[bits];
    if (!slot) {
        slot = std::make_unique<rsa_key>();
        LogNull log;
        Rsa2::generateKey(bits, 65537, *slot, log);
    }
    return *slot;
}

} // namespace rsatest
