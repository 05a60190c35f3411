#include "crypto/hash/Md2.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/StreamDigest.h"

using zandrel::crypto::digestSourceChunks;

namespace {

// The permutation of 0..255 built from the digits of pi (RFC 1319).
const unsigned char S[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

} // namespace

_zdMd2::_zdMd2() : m_checksum{}, m_state{}, m_block{}, m_count(0) {}
_zdMd2::~_zdMd2() = default;

_zdMd2 *_zdMd2::createNew() { return new (std::nothrow) _zdMd2(); }

void _zdMd2::initialize()
{
    std::memset(m_checksum, 0, sizeof m_checksum);
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_block, 0, sizeof m_block);
    m_count = 0;
}

void _zdMd2::transform()
{
    for (int i = 0; i < 16; ++i) {
        m_state[16 + i] = m_block[i];
        m_state[32 + i] = m_state[i] ^ m_block[i];
    }
    unsigned t = 0;
    for (int j = 0; j < 18; ++j) {
        for (int k = 0; k < 48; ++k)
            t = m_state[k] ^= S[t];
        t = (t + unsigned(j)) & 0xFF;
    }
}

void _zdMd2::updateChecksum()
{
    unsigned char L = m_checksum[15];
    for (int i = 0; i < 16; ++i)
        L = m_checksum[i] ^= S[m_block[i] ^ L];
}

void _zdMd2::update(const void *bytes, uint32_t length)
{
    if (!bytes || !length)
        return;
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    while (length) {
        uint32_t take = 16 - m_count < length ? 16 - m_count : length;
        std::memcpy(m_block + m_count, p, take);
        m_count += take;
        p += take;
        length -= take;
        if (m_count == 16) {
            transform();
            updateChecksum();
            m_count = 0;
        }
    }
}

void _zdMd2::final(unsigned char *out)
{
    if (!out)
        return;
    std::memset(m_block + m_count, int(16 - m_count), 16 - m_count);
    transform();
    updateChecksum();
    std::memcpy(m_block, m_checksum, 16);
    transform();
    std::memcpy(out, m_state, 16);
}

void _zdMd2::digestBytes(const void *bytes, uint32_t length, unsigned char *out)
{
    initialize();
    update(bytes, length);
    final(out);
}

void _zdMd2::digestString(const StringBuffer &s, unsigned char *out) { digestBytes(s.getString(), s.getSize(), out); }

void _zdMd2::digestData(const DataBuffer &db, unsigned char *out) { digestBytes(db.getData(), db.getSize(), out); }

void _zdMd2::digestBufferSet(const _zdBufferSet &set, unsigned char *out) { _zdHash::hashBufferSet(set, kHashMd2, out); }

bool _zdMd2::digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                              DataBuffer *copyTo)
{
    if (!out)
        return false;
    initialize();
    bool ok = digestSourceChunks(source, monitor, log, copyTo, "Digest MD2 aborted by application",
                                 [this](const unsigned char *p, uint32_t n) { update(p, n); });
    final(out);
    return ok;
}
