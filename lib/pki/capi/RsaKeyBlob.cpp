#include "pki/capi/RsaKeyBlob.h"

namespace capi::keyblob {

namespace {

uint32_t le32(const BYTE *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool takeReversed(const BYTE *&p, uint32_t n, DataBuffer &out)
{
    out.clearData();
    if (!out.appendMaybeReversed(p, n, true))
        return false;
    p += n;
    return true;
}

bool putReversed(const DataBuffer &part, DataBuffer &out) { return out.appendMaybeReversed(part.getData(), part.getSize(), true); }

} // namespace

uint32_t blobSize(bool isPrivate, DWORD bitLen)
{
    const uint32_t n = bitLen / 8, h = bitLen / 16;
    return kHeaderSize + n + (isPrivate ? 5 * h + n : 0);
}

bool readBlob(const BYTE *bytes, uint32_t n, RsaBlob &out)
{
    if (!bytes || n < kHeaderSize)
        return false;
    out.type = bytes[0];
    out.alg = le32(bytes + 4);
    out.magic = le32(bytes + 8);
    out.bitLen = le32(bytes + 12);
    out.pubExp = le32(bytes + 16);
    const bool isPrivate = out.type == PRIVATEKEYBLOB;
    if (out.bitLen < 16 || out.bitLen > kMaxBits || n < blobSize(isPrivate, out.bitLen))
        return false;
    const uint32_t full = out.bitLen / 8, half = out.bitLen / 16;
    const BYTE *p = bytes + kHeaderSize;
    if (!takeReversed(p, full, out.modulus))
        return false;
    if (!isPrivate)
        return true;
    for (DataBuffer *part : {&out.p, &out.q, &out.dp, &out.dq, &out.inverseQ})
        if (!takeReversed(p, half, *part))
            return false;
    return takeReversed(p, full, out.d);
}

bool writeBlob(bool isPrivate, ALG_ID alg, const RsaBlob &parts, DataBuffer &out)
{
    out.clearData();
    const BYTE head[4] = {BYTE(isPrivate ? PRIVATEKEYBLOB : PUBLICKEYBLOB), 2, 0, 0};
    bool ok = out.append(head, 4) && out.appendUint32Le(alg) &&
              out.appendUint32Le(isPrivate ? kMagicPrivate : kMagicPublic) &&
              out.appendUint32Le(parts.modulus.getSize() * 8) && out.appendUint32Le(parts.pubExp) &&
              putReversed(parts.modulus, out);
    if (isPrivate)
        for (const DataBuffer *part : {&parts.p, &parts.q, &parts.dp, &parts.dq, &parts.inverseQ, &parts.d})
            ok = ok && putReversed(*part, out);
    return ok;
}

} // namespace capi::keyblob
