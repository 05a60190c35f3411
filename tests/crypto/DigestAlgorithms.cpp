/*
 * Builds one table of digests, pairing a name, an id and an output length with a lambda that
 * hashes a list of pieces. Each lambda makes its own hash object per call, so runs share no state,
 * and passes it to runPieces, which feeds the pieces in order and finishes. Lookup is by name, and
 * an unknown name throws.
 */
#include "tests/crypto/DigestAlgorithms.h"

#include <stdexcept>

#include "crypto/hash/Md2.h"
#include "crypto/hash/Md4.h"
#include "crypto/hash/Md5.h"
#include "crypto/hash/Ripemd.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha2.h"

namespace cryptotest {
namespace {

// The state must be ready to absorb on entry, and len must cover all that final() writes, since
// the buffer is sized from it alone.
template <class State> Bytes runPieces(State &s, const std::vector<Bytes> &pieces, size_t len)
{
    for (auto &p : pieces)
        s.update(p.data(), uint32_t(p.size()));
    Bytes out(len);
    s.final(out.data());
    return out;
}

Bytes sha2Pieces(int bits, const std::vector<Bytes> &pieces)
{
    _zdSha2 s(bits);
    return runPieces(s, pieces, s.digestLength());
}

template <class R> Bytes ripemdPieces(const std::vector<Bytes> &pieces)
{
    R s;
    s.initialize();
    return runPieces(s, pieces, R::kDigestLength);
}

} // namespace

const std::vector<DigestAlgorithm> &digestAlgorithms()
{
    // Built once, on the first call, and kept until exit, so the references handed out by
    // digestAlgorithm() stay valid.
    static const std::vector<DigestAlgorithm> all = {
        {"md5", 5, 16,
         [](const std::vector<Bytes> &p) {
             _zdMd5 s;
             return runPieces(s, p, 16);
         }},
        {"md2", 4, 16,
         [](const std::vector<Bytes> &p) {
             _zdMd2 s;
             s.initialize();
             return runPieces(s, p, 16);
         }},
        {"md4", 8, 16,
         [](const std::vector<Bytes> &p) {
             _zdMd4 s;
             return runPieces(s, p, 16);
         }},
        {"ripemd128", 9, 16, [](const std::vector<Bytes> &p) { return ripemdPieces<Ripemd128>(p); }},
        {"ripemd160", 10, 20, [](const std::vector<Bytes> &p) { return ripemdPieces<Ripemd160>(p); }},
        {"ripemd256", 11, 32, [](const std::vector<Bytes> &p) { return ripemdPieces<Ripemd256>(p); }},
        {"ripemd320", 12, 40, [](const std::vector<Bytes> &p) { return ripemdPieces<Ripemd320>(p); }},
        {"sha1", 1, 20,
         [](const std::vector<Bytes> &p) {
             _zdSha1 s;
             s.initialize();
             return runPieces(s, p, 20);
         }},
        {"sha1-via-sha2", 1, 20, [](const std::vector<Bytes> &p) { return sha2Pieces(160, p); }},
        {"sha256", 7, 32, [](const std::vector<Bytes> &p) { return sha2Pieces(256, p); }},
        {"sha384", 2, 48, [](const std::vector<Bytes> &p) { return sha2Pieces(384, p); }},
        {"sha512", 3, 64, [](const std::vector<Bytes> &p) { return sha2Pieces(512, p); }},
    };
    return all;
}

const DigestAlgorithm &digestAlgorithm(const std::string &name)
{
    // The name is the key, not the id: "sha1" and "sha1-via-sha2" both carry id 1.
    for (auto &a : digestAlgorithms())
        if (a.name == name)
            return a;
    throw std::runtime_error("no digest " + name);
}

} // namespace cryptotest
