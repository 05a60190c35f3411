/*
 * Generates bytes by encrypting a 16-byte counter with AES, under a key that reseeds derive from
 * hashed entropy pools. Additions go round the 32 pools in turn; a reseed hashes the old key with
 * the digests of the pools that are due, and each read ends by generating its own next key.
 * prngStart must come before additions and reads, since it discards the pools and gives the cipher
 * its first key. Public operations take the object's lock; the private helpers rely on it being
 * held.
 */
#include "crypto/rng/PrngFortuna.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/Sha2.h"
#include "text/coding/ContentCoding.h"

using zandrel::crypto::secureZero;

_zdPrngFortuna::_zdPrngFortuna()
    : m_pools{}, m_key{}, m_counter{}, m_poolIndex(0), m_pool0Bytes(0), m_readsSinceReseed(0), m_reseedCount(0)
{
}

_zdPrngFortuna::~_zdPrngFortuna()
{
    CritSecExitor lock(this);
    deletePools();
    secureZero(m_key, sizeof m_key);
}

_zdPrngFortuna *_zdPrngFortuna::createNew() { return new (std::nothrow) _zdPrngFortuna(); }

void _zdPrngFortuna::deletePools()
{
    for (auto &p : m_pools) {
        ZandrelObject::deleteObject(p);
        p = nullptr;
    }
}

void _zdPrngFortuna::rekey()
{
    _zdSymSettings s;
    s.setKeyLength(256, kCipherAes);
    // append adds at the end, so the old key has to be cleared first. ECB suffices because
    // prngRead does the counter mode itself, one block at a time.
    s.m_secretKey.secureClear();
    s.m_secretKey.append(m_key, 32);
    s.m_cipherMode = kModeEcb;
    LogNull log;
    m_cipher.initCrypt(true, s, nullptr, log);
}

// The counter is little-endian: bytes FF 00 become 00 01, and the loop stops at the first byte
// that does not wrap.
void _zdPrngFortuna::incrementCounter()
{
    for (int i = 0; i < 16; ++i)
        if (++m_counter[i] != 0)
            break;
}

bool _zdPrngFortuna::prngStart(LogBase &)
{
    CritSecExitor lock(this);
    deletePools();
    m_poolIndex = m_pool0Bytes = m_readsSinceReseed = 0;
    m_reseedCount = 0;
    std::memset(m_key, 0, sizeof m_key);
    rekey();
    std::memset(m_counter, 0, sizeof m_counter);
    return true;
}

bool _zdPrngFortuna::prngAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &log)
{
    LogContextExitor ctx(log, "fortunaAddEntropy");
    if (!bytes || !length)
        return true;
    CritSecExitor lock(this);
    if (length > 32)
        length = 32;
    if (m_poolIndex > 31)
        m_poolIndex = 0;
    // A reference to the slot, so a pool created here is stored at once. If creation fails, the
    // index stays and the next addition tries the same pool.
    _zdSha2 *&pool = m_pools[m_poolIndex];
    if (!pool && !(pool = _zdSha2::createSha256()))
        return false;
    // The length prefix keeps additions apart, so the same bytes split differently hash
    // differently. The cap of 32 makes it fit one byte.
    unsigned char header[2] = {0, (unsigned char)length};
    pool->update(header, 2);
    pool->update(bytes, length);
    if (m_poolIndex == 0)
        m_pool0Bytes += length;
    m_poolIndex = (m_poolIndex + 1) % 32;
    return true;
}

// Feeding the digest back lets entropy already taken keep influencing later digests of this pool.
// The caller makes sure that the pool exists.
void _zdPrngFortuna::drainPool(int i, unsigned char digest[32])
{
    m_pools[i]->final(digest);
    m_pools[i]->reset();
    m_pools[i]->update(digest, 32);
}

bool _zdPrngFortuna::fortunaReseed(LogBase &log)
{
    LogContextExitor ctx(log, "fortunaReseed");
    // Counted before use, so the first reseed is number 1. Pool i takes part when 2^i divides the
    // number: reseed 1 uses pool 0, reseed 2 pools 0 and 1, reseed 3 pool 0, reseed 4 pools 0 to
    // 2.
    ++m_reseedCount;
    _zdSha2 h(256);
    h.update(m_key, 32);
    for (int i = 0; i < 32; ++i) {
        if (i > 0 && (m_reseedCount & (uint64_t(1) << (i - 1))))
            break;
        if (m_pools[i]) {
            unsigned char d[32];
            drainPool(i, d);
            h.update(d, 32);
            secureZero(d, sizeof d);
        }
    }
    h.final(m_key);
    rekey();
    incrementCounter();
    m_pool0Bytes = 0;
    m_readsSinceReseed = 0;
    return true;
}

bool _zdPrngFortuna::prngReseed(LogBase &log)
{
    CritSecExitor lock(this);
    return fortunaReseed(log);
}

bool _zdPrngFortuna::prngRead(uint32_t count, DataBuffer &out, LogBase &log)
{
    if (count == 0)
        return true;
    CritSecExitor lock(this);
    if (++m_readsSinceReseed == 10 || m_pool0Bytes >= 64) {
        if (!fortunaReseed(log)) {
            log.logError("Reseed failed.");
            return false;
        }
    }
    unsigned char block[16];
    // A count of 40 takes 16, 16 and 8 bytes; the rest of the third block is dropped.
    for (uint32_t done = 0; done < count; done += 16) {
        m_cipher.encryptBlock(m_counter, block);
        incrementCounter();
        if (!out.append(block, count - done < 16 ? count - done : 16))
            return false;
    }
    // Both halves of the new key are encrypted under the old one, because the cipher keeps its
    // schedule until rekey. The counter runs on and is not reset.
    m_cipher.encryptBlock(m_counter, m_key);
    incrementCounter();
    m_cipher.encryptBlock(m_counter, m_key + 16);
    incrementCounter();
    rekey();
    secureZero(block, sizeof block);
    return true;
}

bool _zdPrngFortuna::prngImportEntropy(const StringBuffer &text, LogBase &log)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), bytes);
    // Takes whole 32-byte pieces, one per pool in turn: 100 bytes give 3 pieces and the last 4 are
    // ignored. At most 1024 bytes are used.
    for (uint32_t off = 0, pieces = 0; bytes.getSize() - off >= 32 && pieces < 32; off += 32, ++pieces)
        if (!prngAddEntropy(bytes.getData() + off, 32, log))
            return false;
    return true;
}

// Encodes the digests of the existing pools in index order. This changes the state, since
// drainPool restarts each of them from its digest.
bool _zdPrngFortuna::prngExportEntropy(StringBuffer &out, LogBase &)
{
    out.clear();
    CritSecExitor lock(this);
    DataBuffer all;
    all.setSecure(true);
    unsigned char d[32];
    for (int i = 0; i < 32; ++i) {
        if (!m_pools[i])
            continue;
        drainPool(i, d);
        if (!all.append(d, 32))
            return false;
    }
    secureZero(d, sizeof d);
    return ContentCoding().encodeBase64NoCrlf(all.getData(), all.getSize(), out);
}
