/*
 * Converts a signature between two big-endian numbers and their DER bytes. Decoding moves one
 * cursor through readLength and readInteger, which check the bytes left before taking them, and
 * the cursor must finish exactly at the end. Encoding strips leading zeros first, because the
 * sequence length precedes the contents and has to be worked out from the final sizes.
 */
#include "crypto/dsa/SignatureDer.h"

#include "core/buffers/DataBuffer.h"

namespace {

// A DER length at p (within end); false when malformed or not minimal.
bool readLength(const unsigned char *&p, const unsigned char *end, uint32_t &len)
{
    if (p >= end)
        return false;
    const unsigned first = *p++;
    if (first < 0x80) {
        len = first;
        return true;
    }
    const unsigned count = first & 0x7f;
    // A count of 0 is the indefinite form, which DER forbids. Three length bytes at most keep len
    // below 2^24, and a leading zero byte means a shorter length would have done.
    if (count == 0 || count > 3 || uint32_t(end - p) < count || p[0] == 0)
        return false;
    len = 0;
    for (unsigned i = 0; i < count; ++i)
        len = (len << 8) | *p++;
    // Lengths below 0x80 belong in the one-byte form: 81 05 is refused, 81 80 gives 128.
    return len >= 0x80;
}

bool readInteger(const unsigned char *&p, const unsigned char *end, DataBuffer &out)
{
    uint32_t len = 0;
    if (p >= end || *p++ != 0x02 || !readLength(p, end, len) || len == 0 || uint32_t(end - p) < len)
        return false;
    // Negative values and superfluous leading zeros are not DER signatures.
    if ((p[0] & 0x80) || (len > 1 && p[0] == 0 && !(p[1] & 0x80)))
        return false;
    const unsigned char *v = p;
    uint32_t n = len;
    p += len;
    // After the checks above, a leading zero is either a sign byte or the number zero itself: 00
    // 80 becomes 80, and a lone 00 becomes an empty buffer.
    while (n > 0 && *v == 0) {
        ++v;
        --n;
    }
    out.clearData();
    return out.append(v, n);
}

void writeLength(uint32_t len, DataBuffer &out)
{
    if (len < 0x80) {
        out.appendChar((unsigned char)len);
    } else if (len < 0x100) {
        out.appendChar(0x81);
        out.appendChar((unsigned char)len);
    } else {
        out.appendChar(0x82);
        out.appendChar((unsigned char)(len >> 8));
        out.appendChar((unsigned char)len);
    }
}

void stripZeros(const unsigned char *&v, uint32_t &n)
{
    while (n > 0 && *v == 0) {
        ++v;
        --n;
    }
}

// A set top bit would read as negative, so it costs one more byte; an empty number still needs one
// byte of content.
uint32_t integerBodyLen(const unsigned char *v, uint32_t n) { return n == 0 ? 1 : n + ((v[0] & 0x80) ? 1 : 0); }

void writeInteger(const unsigned char *v, uint32_t n, DataBuffer &out)
{
    const uint32_t body = integerBodyLen(v, n);
    out.appendChar(0x02);
    writeLength(body, out);
    // This single zero serves as the sign byte or, when n is 0, as the whole content.
    if (body > n)
        out.appendChar(0);
    out.append(v, n);
}

uint32_t headerLen(uint32_t len) { return len < 0x80 ? 2 : len < 0x100 ? 3 : 4; }

} // namespace

bool SignatureDer::decode(const unsigned char *der, uint32_t n, DataBuffer &r, DataBuffer &s)
{
    if (!der)
        return false;
    const unsigned char *p = der, *end = der + n;
    uint32_t len = 0;
    if (p >= end || *p++ != 0x30 || !readLength(p, end, len) || uint32_t(end - p) != len)
        return false;
    return readInteger(p, end, r) && readInteger(p, end, s) && p == end;
}

bool SignatureDer::encode(const unsigned char *r, uint32_t rLen, const unsigned char *s, uint32_t sLen,
                          DataBuffer &out)
{
    stripZeros(r, rLen);
    stripZeros(s, sLen);
    const uint32_t rBody = integerBodyLen(r, rLen), sBody = integerBodyLen(s, sLen);
    // With r and s of 20 bytes and the top bit set in r only, the bodies are 21 and 20, and seq is
    // 2 + 21 + 2 + 20 = 45. The 4 added below is the largest header the sequence itself can take.
    const uint32_t seq = headerLen(rBody) + rBody + headerLen(sBody) + sBody;
    if (!out.ensureBuffer(out.getSize() + seq + 4))
        return false;
    out.appendChar(0x30);
    writeLength(seq, out);
    writeInteger(r, rLen, out);
    writeInteger(s, sLen, out);
    return true;
}
