// String obfuscation: base64, then a byte permutation. The permutation is
// derived from the byte sum and the length, which a permutation does not
// change, so the inverse finds the same one.
#include <cstdlib>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/Md5.h"
#include "text/coding/ContentCoding.h"

namespace zandrel {

namespace {

// The index array P of an n-byte text, or null when it cannot be allocated.
uint32_t *derivePermutation(const unsigned char *bytes, uint32_t n)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += bytes[i];
    unsigned char keyBytes[8];
    storeUint64(true, sum * n, keyBytes);
    unsigned char key[16];
    _zdMd5 md5;
    md5.digestBytes(keyBytes, sizeof keyBytes, key);

    uint32_t *p = allocUint32Array(n);
    if (!p)
        return nullptr;
    for (uint32_t i = 0; i < n; ++i)
        p[i] = i;
    uint64_t j = 0;
    for (uint32_t i = 0, k = 0; i < n; ++i, k = (k + 1) % 16) {
        const uint32_t t = p[i];
        j += t + key[k];
        while (j >= n)
            j -= n;
        p[i] = p[uint32_t(j)];
        p[uint32_t(j)] = t;
    }
    return p;
}

inline void exchange(char *s, uint32_t a, uint32_t b)
{
    const char t = s[a];
    s[a] = s[b];
    s[b] = t;
}

} // namespace

void StringBuffer::permuteBytes()
{
    if (!isValidObject() || m_length < 2)
        return;
    uint32_t *p = derivePermutation(reinterpret_cast<const unsigned char *>(m_str), m_length);
    for (uint32_t i = 0; p && i < m_length; ++i)
        exchange(m_str, i, p[i]);
    freeNullSafe(p);
}

void StringBuffer::unpermuteBytes()
{
    if (!isValidObject() || m_length < 2)
        return;
    uint32_t *p = derivePermutation(reinterpret_cast<const unsigned char *>(m_str), m_length);
    for (uint32_t i = m_length; p && i-- > 0;)
        exchange(m_str, i, p[i]);
    freeNullSafe(p);
}

bool StringBuffer::obfuscate()
{
    if (!isValidObject())
        return false;
    StringBuffer encoded;
    encoded.setSecure(m_secure);
    if (!encoded.appendBase64(m_str, m_length))
        return false;
    encoded.permuteBytes();
    return takeSb(encoded);
}

bool StringBuffer::unobfuscate()
{
    if (!isValidObject())
        return false;
    unpermuteBytes();
    DataBuffer bytes;
    bytes.setSecure(m_secure);
    if (!ContentCoding::decodeBase64ToDb(m_str, m_length, bytes)) {
        permuteBytes(); // back to the text as it was
        return false;
    }
    return takeDataBuffer(bytes);
}

bool StringBuffer::appendUnobfuscated(const char *scrambled)
{
    StringBuffer copy(scrambled);
    copy.setSecure(true);
    return copy.unobfuscate() && appendSb(copy);
}

} // namespace zandrel

bool XString::obfuscate()
{
    makeUtf8Current(true);
    if (m_utf8.isEmpty())
        return true;
    StringBuffer scrambled;
    scrambled.setSecure(m_secure);
    if (!scrambled.setSb(m_utf8) || !scrambled.obfuscate())
        return false;
    return setFromUtf8N(scrambled.getString(), scrambled.getSize());
}

bool XString::unobfuscate()
{
    makeUtf8Current(true);
    if (m_utf8.isEmpty())
        return true;
    StringBuffer plain;
    plain.setSecure(m_secure);
    if (!plain.setSb(m_utf8) || !plain.unobfuscate())
        return false;
    return setFromUtf8N(plain.getString(), plain.getSize());
}
