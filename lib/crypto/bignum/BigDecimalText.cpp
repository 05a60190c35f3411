// The "decimal" binary-to-text encoding of the text layer, on the big integers.
#include "text/coding/BigDecimal.h"

#include "crypto/bignum/ZandrelMp.h"

bool bigDecimalFromBytes(const unsigned char *p, uint32_t n, StringBuffer &out)
{
    mp_int v;
    return ZandrelMp::readUnsignedBin(v, p, n) && ZandrelMp::toRadixString(v, out, 10) == MP_OKAY;
}

bool bigDecimalToBytes(const char *text, DataBuffer &out)
{
    if (!text)
        return true;
    mp_int v;
    return ZandrelMp::readRadix(v, text, 10) == MP_OKAY && ZandrelMp::toUnsignedBin(v, out);
}
