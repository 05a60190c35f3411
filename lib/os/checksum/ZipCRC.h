// CRC-32 of zip and gzip (RFC 1952): polynomial 0x04C11DB7 bit-reflected,
// start 0xFFFFFFFF, final complement. The tables are built once per process.
#pragma once

#include <cstdint>

class XString;
class ProgressMonitor;
class LogBase;

class ZipCRC {
public:
    ZipCRC();
    virtual ~ZipCRC();

    void resetCrc() { m_crc = 0xFFFFFFFF; }
    // Continues the running CRC; a null pointer or a length of 0 changes nothing.
    void updateCrc(const uint8_t *data, uint32_t length);
    // The CRC of everything fed so far; the running value is left as it is.
    uint32_t getCrc() const { return ~m_crc; }

    // The CRC-32 of a whole file, or 0 when it cannot be opened or read or the
    // monitor aborts. The object's own running value is not touched.
    uint32_t fileCRC(XString &path);
    uint32_t fileCRC(XString &path, ProgressMonitor *monitor, LogBase &log);

    static void initCrcTable();
    static void freeCrcTable();
    // The low n bits of value in reverse order.
    static uint32_t reflectBits(uint32_t value, int n);
    // The CRC-32 of one block (0 for an empty block, the flag then untouched);
    // with a flag pointer also guesses text (0) or binary (1) from the byte counts.
    static uint32_t computeCrc(const uint8_t *data, uint32_t length, uint16_t *binaryFlag);

    // The register update behind every CRC here: reg is the running value
    // before the final complement.
    static uint32_t updateRegister(uint32_t reg, const uint8_t *data, uint64_t length);

private:
    uint32_t m_crc;
};
