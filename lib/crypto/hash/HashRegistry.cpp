/*
 * Maps hash algorithm ids to and from names and OIDs, and runs the chosen digest over memory, a
 * list of pieces or a data source. For data in memory, doHash(), doHashRaw() and hashBufferSet()
 * all end in hashPieces(), which selects the algorithm; hashDataSource() has its own switch
 * because it streams through the digest classes. hashLen() ties these together: it decides how
 * many bytes are written or appended, so it must agree with both switches.
 */
#include "crypto/hash/HashRegistry.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/buffers/ZdBufferSet.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/Md2.h"
#include "crypto/hash/Md4.h"
#include "crypto/hash/Md5.h"
#include "crypto/hash/Ripemd.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha2.h"

namespace {

struct OidEntry {
    int id;
    const char *text;
    // Unused places are zero, so count and not a zero arc marks the end.
    int arcs[10];
    int count;
};

const OidEntry kOids[] = {
    {kHashSha1, "1.3.14.3.2.26", {1, 3, 14, 3, 2, 26}, 6},
    {kHashMd5, "1.2.840.113549.2.5", {1, 2, 840, 113549, 2, 5}, 6},
    {kHashMd2, "1.2.840.113549.2.2", {1, 2, 840, 113549, 2, 2}, 6},
    {kHashSha256, "2.16.840.1.101.3.4.2.1", {2, 16, 840, 1, 101, 3, 4, 2, 1}, 9},
    {kHashSha384, "2.16.840.1.101.3.4.2.2", {2, 16, 840, 1, 101, 3, 4, 2, 2}, 9},
    {kHashSha512, "2.16.840.1.101.3.4.2.3", {2, 16, 840, 1, 101, 3, 4, 2, 3}, 9},
};

// The algorithms that digest a sequence of pieces; SHA-1 is the fallback.
template <class State> void pieces(State &s, const unsigned char *const *p, const uint32_t *n, uint32_t count)
{
    // Successive updates make the result equal to that of one buffer holding the pieces in order.
    for (uint32_t i = 0; i < count; ++i)
        s.update(p[i], n[i]);
}

void sha1Pieces(const unsigned char *const *p, const uint32_t *n, uint32_t count, unsigned char *out20)
{
    _zdSha1 s;
    s.initialize();
    pieces(s, p, n, count);
    s.final(out20);
}

void sha2Pieces(int bits, const unsigned char *const *p, const uint32_t *n, uint32_t count, unsigned char *out)
{
    // The constructor takes the variant, so there is no initialize() call here, unlike for the
    // other digests.
    _zdSha2 s(bits);
    pieces(s, p, n, count);
    s.final(out);
}

template <class State> void initPiecesFinal(State &s, const unsigned char *const *p, const uint32_t *n,
                                            uint32_t count, unsigned char *out)
{
    s.initialize();
    pieces(s, p, n, count);
    s.final(out);
}

} // namespace

// Accepts loose spellings: case, inner blanks, hyphens and the word "digest" do not matter, so "
// SHA-256 " becomes "sha256". A null or blank name selects SHA-1.
int _zdHash::hashIdFromName(const char *name)
{
    std::string s = name ? name : "";
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isTrim(s.back()))
        s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && isTrim(s[lead]))
        ++lead;
    s.erase(0, lead);
    std::string t;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '-')
            continue;
        unsigned char u = (unsigned char)c;
        // Lowercases by hand the bytes 0xC0 to 0xDF, which are capital letters in Latin-1;
        // tolower() is used for ASCII only.
        if (u < 0x80)
            u = (unsigned char)std::tolower(u);
        else if (u >= 0xC0 && u <= 0xDF)
            u = (unsigned char)(u + 0x20);
        t += char(u);
    }
    for (size_t pos; (pos = t.find("digest")) != std::string::npos;)
        t.erase(pos, 6);
    // Here s tells a blank name from one that only lost its text: "" gives SHA-1, but "-" or
    // "digest" is invalid.
    if (t.empty())
        return s.empty() ? kHashSha1 : kHashInvalid;
    static const struct {
        const char *needle;
        int id;
    } kNames[] = {{"sha1", kHashSha1},     {"md2", kHashMd2},       {"md5", kHashMd5},   {"sha256", kHashSha256},
                  {"sha384", kHashSha384}, {"sha512", kHashSha512}, {"gost", kHashGost}};
    // A substring is enough, so "hmac-sha256" gives SHA-256. When a name contains several entries,
    // the earliest in the table wins.
    for (auto &n : kNames)
        if (t.find(n.needle) != std::string::npos)
            return n.id;
    return kHashInvalid;
}

void _zdHash::hashDisplayName(int id, StringBuffer &out)
{
    // Ids without a case below, such as MD4 and the RIPEMD family, are shown as "None".
    const char *name = "None";
    switch (id) {
    case kHashSha1: name = "SHA-1"; break;
    case kHashSha384: name = "SHA-384"; break;
    case kHashSha512: name = "SHA-512"; break;
    case kHashMd2: name = "MD2"; break;
    case kHashMd5: name = "MD5"; break;
    case kHashSha256: name = "SHA-256"; break;
    default: break;
    }
    out.setString(name);
}

// Copies all ten places, whatever the count. For an id without a table entry it returns false and
// leaves arcs and count untouched.
bool _zdHash::hashOidArcs(int id, int arcs[10], int &count)
{
    for (auto &e : kOids)
        if (e.id == id) {
            std::memcpy(arcs, e.arcs, sizeof e.arcs);
            count = e.count;
            return true;
        }
    return false;
}

uint32_t _zdHash::hashLen(int id)
{
    switch (id) {
    case kHashSha1: return 20;
    case kHashSha384: return 48;
    case kHashSha512: return 64;
    case kHashSha256: return 32;
    case kHashRipemd160: return 20;
    case kHashRipemd256: return 32;
    case kHashRipemd320: return 40;
    case kHashSha1Cut96: return 12;
    // Covers MD2, MD4, MD5 and RIPEMD-128, but unknown ids too. hashPieces() copies this many
    // bytes from a 20-byte SHA-1 digest for ids it does not list, so such an id must not get a
    // length above 20.
    default: return 16;
    }
}

// The text must match exactly. Any OID outside the table yields SHA-1, so the result does not show
// whether the text was recognised.
int _zdHash::hashIdFromOid(const StringBuffer &text)
{
    for (auto &e : kOids)
        if (std::strcmp(text.getString(), e.text) == 0)
            return e.id;
    return kHashSha1;
}

// out needs room for hashLen(id) bytes; the longest digest is 64. A null out makes the call do
// nothing.
void _zdHash::hashPieces(const unsigned char *const *p, const uint32_t *n, uint32_t count, int id,
                         unsigned char *out)
{
    if (!out)
        return;
    switch (id) {
    case kHashSha256: return sha2Pieces(256, p, n, count, out);
    case kHashSha384: return sha2Pieces(384, p, n, count, out);
    case kHashSha512: return sha2Pieces(512, p, n, count, out);
    case kHashMd5: { _zdMd5 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashMd2: { _zdMd2 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashMd4: { _zdMd4 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashRipemd128: { Ripemd128 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashRipemd160: { Ripemd160 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashRipemd256: { Ripemd256 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashRipemd320: { Ripemd320 s; return initPiecesFinal(s, p, n, count, out); }
    case kHashSha1: return sha1Pieces(p, n, count, out);
    default: {
        // Every other id digests as SHA-1 cut to its length (12 or 16 bytes).
        unsigned char full[20];
        sha1Pieces(p, n, count, full);
        std::memcpy(out, full, hashLen(id));
        return;
    }
    }
}

void _zdHash::hashBufferSet(const _zdBufferSet &set, int id, unsigned char *out)
{
    hashPieces(set.m_pointers, set.m_lengths, set.pieceCount(), id, out);
}

void _zdHash::doHashRaw(const void *data, uint32_t len, int id, unsigned char *out)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    // A single buffer is passed as a list of one piece, using the addresses of the local pointer
    // and length.
    hashPieces(&p, &len, 1, id, out);
}

void _zdHash::doHash(const void *data, uint32_t len, int id, DataBuffer &out)
{
    uint32_t n = hashLen(id);
    // The digest is written straight into the buffer's spare room and counted by addToSize()
    // afterwards. If no room can be had, out gets nothing and the caller is not told.
    unsigned char *p = out.getAppendPtr(n);
    if (!p)
        return;
    doHashRaw(data, len, id, p);
    out.addToSize(n);
}

bool _zdHash::hashDataSource(DataSource &src, int id, DataBuffer *copy, DataBuffer &out, ProgressMonitor *progress,
                             LogBase &log)
{
    unsigned char d[64];
    bool ok;
    switch (id) {
    case kHashSha1:
    // Shares the full SHA-1 run: d receives 20 bytes, and the append at the end takes only the
    // first 12 for the cut form.
    case kHashSha1Cut96: ok = _zdSha1::sha1DataSource(src, progress, log, d, copy); break;
    case kHashSha256: ok = _zdSha2::sha256DataSource(src, d, progress, log, copy); break;
    case kHashSha384: ok = _zdSha2::sha384DataSource(src, d, progress, log, copy); break;
    case kHashSha512: ok = _zdSha2::sha512DataSource(src, d, progress, log, copy); break;
    case kHashMd5: { _zdMd5 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    case kHashMd2: { _zdMd2 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    case kHashMd4: { _zdMd4 s; ok = s.md4DataSource(src, progress, log, d, copy); break; }
    case kHashRipemd128: { Ripemd128 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    case kHashRipemd160: { Ripemd160 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    case kHashRipemd256: { Ripemd256 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    case kHashRipemd320: { Ripemd320 s; ok = s.digestDataSource(src, progress, log, d, copy); break; }
    // Unlike hashPieces(), an unknown id is an error here and does not fall back to SHA-1.
    default:
        log.logError("Invalid hash algorithm ID");
        log.logDataLong("hashAlg", id);
        return false;
    }
    // A failed read appends nothing to out.
    return ok && out.append(d, hashLen(id));
}
