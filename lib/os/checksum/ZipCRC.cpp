/*
 * Builds one process-wide set of CRC tables on first need and runs the CRC register through them.
 * updateRegister picks the carry-less kernel, the slicing kernel or, when no tables could be
 * allocated, a bitwise loop. All three work on the uncomplemented register, so callers add the
 * start value and the final complement themselves. An object holds only its running register; the
 * tables are shared through an atomic pointer.
 */
#include "os/checksum/ZipCRC.h"

#include <atomic>
#include <mutex>
#include <new>

#include "os/checksum/Crc32Kernels.h"

using namespace zandrel::compress;

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

// The shared slicing tables; the first 256 entries are the byte table.
std::atomic<uint32_t *> g_tables{nullptr};
std::mutex g_buildLock;

void fillTables(uint32_t *t)
{
    // Works in normal bit order and reflects index and result, so t[1] becomes 0x77073096.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = ZipCRC::reflectBits(i, 8) << 24;
        for (int k = 0; k < 8; ++k)
            v = (v << 1) ^ ((v & 0x80000000u) ? kPolynomial : 0);
        t[i] = ZipCRC::reflectBits(v, 32);
    }
    // Entry i of table s is the effect of byte i followed by s zero bytes, so a table needs the
    // one before it.
    for (size_t s = 1; s < kCrcSlices; ++s)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t prev = t[(s - 1) * 256 + i];
            t[s * 256 + i] = (prev >> 8) ^ t[prev & 0xFF];
        }
}

// Without tables (memory ran out) the CRC is still computed, one bit at a time.
uint32_t bitwiseUpdate(uint32_t reg, const uint8_t *p, uint64_t n)
{
    while (n--) {
        reg ^= *p++;
        for (int k = 0; k < 8; ++k)
            reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0);
    }
    return reg;
}

const uint32_t *tables()
{
    uint32_t *t = g_tables.load(std::memory_order_acquire);
    if (t)
        return t;
    ZipCRC::initCrcTable();
    return g_tables.load(std::memory_order_acquire);
}

} // namespace

ZipCRC::ZipCRC() : m_crc(0xFFFFFFFF) { initCrcTable(); }

ZipCRC::~ZipCRC() = default;

void ZipCRC::initCrcTable()
{
    if (g_tables.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(g_buildLock);
    // Another thread may have built the tables while this one waited; the mutex gives the
    // ordering, so a relaxed load is enough.
    if (g_tables.load(std::memory_order_relaxed))
        return;
    uint32_t *t = new (std::nothrow) uint32_t[kCrcSlices * 256];
    if (!t)
        return;
    fillTables(t);
    // Release makes the filled entries visible to threads that read the pointer without the lock.
    g_tables.store(t, std::memory_order_release);
}

void ZipCRC::freeCrcTable()
{
    // Kernels use the tables without this lock, so no CRC may be running in another thread. A
    // later update builds them again.
    std::lock_guard<std::mutex> guard(g_buildLock);
    delete[] g_tables.exchange(nullptr, std::memory_order_acq_rel);
}

uint32_t ZipCRC::reflectBits(uint32_t value, int n)
{
    uint32_t out = 0;
    for (int i = 0; i < n; ++i)
        if (value & (1u << i))
            out |= 1u << (n - 1 - i);
    return out;
}

uint32_t ZipCRC::updateRegister(uint32_t reg, const uint8_t *data, uint64_t length)
{
    const uint32_t *t = tables();
    if (!t)
        return bitwiseUpdate(reg, data, length);
    return crc32ClmulUsable() ? crc32Clmul(reg, data, length, t) : crc32Slicing(reg, data, length, t);
}

void ZipCRC::updateCrc(const uint8_t *data, uint32_t length)
{
    if (!data || !length)
        return;
    m_crc = updateRegister(m_crc, data, length);
}

uint32_t ZipCRC::computeCrc(const uint8_t *data, uint32_t length, uint16_t *binaryFlag)
{
    if (!length || !data)
        return 0;
    uint32_t crc = ~updateRegister(0xFFFFFFFF, data, length);
    if (binaryFlag) {
        uint32_t counts[256] = {};
        for (uint32_t i = 0; i < length; ++i)
            ++counts[data[i]];
        uint32_t binary = 0, text = 0;
        for (int b = 0; b < 256; ++b) {
            // The flag needs more binary bytes than a quarter of the text bytes, rounded down:
            // with 100 text bytes, 26 binary ones set it and 25 do not.
            if (b <= 6 || b >= 128)
                binary += counts[b];
            else
                text += counts[b];
        }
        *binaryFlag = (text >> 2) < binary ? 1 : 0;
    }
    return crc;
}
