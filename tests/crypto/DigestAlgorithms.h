// The digests under test behind one shape, so that the vector, split and peer
// tests run each of them through the same loops.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/crypto/CryptoTestUtil.h"

namespace cryptotest {

struct DigestAlgorithm {
    std::string name;       // also the openssl dgst / hashlib name where a peer has it
    int hashId;             // the registry id
    size_t length;
    // Absorbs the pieces through the incremental interface and finishes.
    std::function<Bytes(const std::vector<Bytes> &pieces)> incremental;
};

const std::vector<DigestAlgorithm> &digestAlgorithms();
const DigestAlgorithm &digestAlgorithm(const std::string &name);

inline Bytes digestOf(const DigestAlgorithm &a, const Bytes &msg) { return a.incremental({msg}); }

} // namespace cryptotest
