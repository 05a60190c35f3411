#include "text/coding/ContentCoding.h"

#include <cstdlib>
#include <cstring>

#include "os/io/Output.h"
#include "platform/codepages/Base64Codec.h"

namespace {

const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567=";
const char kBase43Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ(),-./=";
const char kBase58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

bool isBase64Char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isBase64TextChar(unsigned char c)
{
    return isBase64Char(c) || c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int base32Value(unsigned char c)
{
    c &= 0x7F;
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '2' && c <= '7')
        return c - '2' + 26;
    return c == '=' ? 32 : 0xFF;
}

int base43Value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    static const char kPunct[] = "(),-./=";
    for (int i = 0; kPunct[i]; ++i)
        if (c == kPunct[i])
            return 36 + i;
    return (c >= '(' && c <= 'Z') ? 0 : 36;
}

int base58Value(unsigned char c)
{
    const char *at = std::strchr(kBase58Alphabet, c);
    return (c && at) ? static_cast<int>(at - kBase58Alphabet) : -1;
}

} // namespace

uint32_t ContentCoding::base64ReserveSize(uint32_t n, uint32_t lineLen)
{
    const uint64_t c = (5ull * n + 10) / 3;
    const uint64_t size = c + (lineLen ? 2 * c / lineLen : 0) + 3;
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Line-broken base64 handed to write(text, length) piece by piece; stops at
// the first failed write.
template <typename Write>
bool ContentCoding::encodeBase64Lines(const unsigned char *p, uint32_t n, Write write) const
{
    // A line holds whole groups: the first multiple of 4 that reaches maxLineLen.
    const uint32_t groupsPerLine = (m_maxLineLen + 3) / 4;
    const uint32_t bytesPerLine = groupsPerLine * 3;
    char line[4 * 1024 + 8];
    uint32_t i = 0;
    while (n - i >= 3) {
        const uint32_t take = bytesPerLine < (n - i) / 3 * 3 ? bytesPerLine : (n - i) / 3 * 3;
        for (uint32_t done = 0; done < take;) {
            const uint32_t chunk = take - done > 3 * 1024 ? 3 * 1024 : take - done;
            const size_t len = base64codec::encode(p + i + done, chunk, base64codec::kStandardAlphabet, line);
            if (!write(line, static_cast<uint32_t>(len)))
                return false;
            done += chunk;
        }
        i += take;
        if (take == bytesPerLine && !write("\r\n", 2))
            return false;
    }
    if (i < n) {
        const size_t len = base64codec::encode(p + i, n - i, base64codec::kStandardAlphabet, line);
        if (!write(line, static_cast<uint32_t>(len)))
            return false;
    }
    // The text always ends with CR LF; a last full line leaves an empty line.
    return write("\r\n", 2);
}

bool ContentCoding::encodeBase64ToSb(const void *bytes, uint32_t n, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    return encodeBase64Lines(static_cast<const unsigned char *>(bytes), n,
                             [&](const char *text, uint32_t k) { return out.appendN(text, k); });
}

bool ContentCoding::encodeBase64ToOutput(const void *bytes, uint32_t n, _zdOutput &out, _zdIoParams &params,
                                         LogBase &log)
{
    if (!bytes || !n)
        return true;
    return encodeBase64Lines(static_cast<const unsigned char *>(bytes), n, [&](const char *text, uint32_t k) {
        return out.writeBytes(text, k, params, log);
    });
}

bool ContentCoding::encodeBase64NoCrlf(const void *bytes, uint32_t n, StringBuffer &out)
{
    return encodeBase64WithAlphabet(bytes, n, base64codec::kStandardAlphabet, out);
}

bool ContentCoding::encodeBase64Url(const void *bytes, uint32_t n, StringBuffer &out)
{
    return encodeBase64WithAlphabet(bytes, n, base64codec::kUrlAlphabet, out);
}

bool ContentCoding::encodeBase64WithAlphabet(const void *bytes, uint32_t n, const char *alphabet, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    const auto *p = static_cast<const unsigned char *>(bytes);
    char area[4096];
    bool ok = true;
    for (uint32_t i = 0; i < n;) {
        const uint32_t chunk = n - i > 3 * 1023 ? 3 * 1023 : n - i;
        const size_t len = base64codec::encode(p + i, chunk, alphabet, area);
        ok = out.appendN(area, static_cast<uint32_t>(len)) && ok;
        i += chunk;
    }
    return ok;
}

char *ContentCoding::base64EncodeAlloc(const void *bytes, uint32_t n, uint32_t *outLen)
{
    if (outLen)
        *outLen = 0;
    if (!bytes || !n)
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(base64codec::encodedSize(n) + 1));
    if (!block)
        return nullptr;
    const size_t len =
        base64codec::encode(static_cast<const unsigned char *>(bytes), n, base64codec::kStandardAlphabet, block);
    block[len] = 0;
    if (outLen)
        *outLen = static_cast<uint32_t>(len);
    return block;
}

unsigned char *ContentCoding::decodeBase64Block(const char *text, uint32_t n, uint32_t *outLen, bool *success)
{
    if (outLen)
        *outLen = 0;
    if (success)
        *success = true;
    if (!text || !n)
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(base64codec::decodedBound(n) + 8));
    if (!block) {
        if (success)
            *success = false;
        return nullptr;
    }
    const size_t len = base64codec::decode(text, n, block);
    if (outLen)
        *outLen = static_cast<uint32_t>(len);
    return block;
}

unsigned char *ContentCoding::decodeBase64Alloc(const char *text, uint32_t n, uint32_t *outLen)
{
    return decodeBase64Block(text, n, outLen, nullptr);
}

bool ContentCoding::decodeBase64ToDb(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text || !n) {
        out.clearData();
        return true;
    }
    // A block of the buffer's own that is large enough takes the bytes in
    // place (not a secure one: its old content beyond the new end would stay).
    const uint32_t room = base64codec::decodedBound(n) + 8;
    const auto *own = reinterpret_cast<const char *>(out.getData());
    if (own && !out.isBorrowed() && !out.isSecure() && out.getCapacity() >= room &&
        (text + n <= own || text >= own + out.getCapacity())) {
        out.setSize(static_cast<uint32_t>(base64codec::decode(text, n, out.getData())));
        return true;
    }
    uint32_t len = 0;
    bool ok = true;
    unsigned char *block = decodeBase64Block(text, n, &len, &ok);
    if (!block)
        return false;
    return out.takeDataCap(block, len, room);
}

bool ContentCoding::decodeBase64ToSb(StringBuffer &out, const char *text)
{
    if (!text || !*text)
        return true;
    uint32_t len = 0;
    bool ok = true;
    unsigned char *block = decodeBase64Block(text, static_cast<uint32_t>(std::strlen(text)), &len, &ok);
    if (!block)
        return false;
    // The text stops short of trailing zero bytes.
    while (len && block[len - 1] == 0)
        --len;
    const bool appended = out.appendN(block, len);
    std::free(block);
    return appended;
}

bool ContentCoding::isBase64Text(const char *text, uint32_t n)
{
    if (!text)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (!isBase64TextChar(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool ContentCoding::isBase64Utf16Le(const unsigned char *bytes, uint32_t n)
{
    // An odd last byte (a stray newline saved after the text) is allowed:
    // the reader takes n / 2 whole units.
    if (!bytes || n <= 2)
        return false;
    for (uint32_t i = 2; i < n; i += 2)
        if (!isBase64TextChar(bytes[i]) || (i + 1 < n && bytes[i + 1] != 0))
            return false;
    return true;
}

bool ContentCoding::looksLikeBase64(const char *text, uint32_t n)
{
    if (!text)
        return false;
    for (uint32_t i = 0; i < n && text[i] && text[i] != '='; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && (c < '+' || c > 'z'))
            return false;
    }
    return true;
}

bool ContentCoding::encodeBase32(const void *bytes, uint32_t n, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    const auto *p = static_cast<const unsigned char *>(bytes);
    static const uint32_t kChars[6] = {0, 2, 4, 5, 7, 8};
    char area[400];
    uint32_t used = 0;
    bool ok = true;
    for (uint32_t i = 0; i < n; i += 5) {
        const uint32_t k = n - i < 5 ? n - i : 5;
        uint64_t v = 0;
        for (uint32_t j = 0; j < 5; ++j)
            v = (v << 8) | (j < k ? p[i + j] : 0);
        for (uint32_t j = 0; j < 8; ++j)
            area[used++] = j < kChars[k] ? kBase32Alphabet[(v >> (35 - 5 * j)) & 31] : '=';
        if (used > 390) {
            ok = out.appendN(area, used) && ok;
            used = 0;
        }
    }
    return out.appendN(area, used) && ok;
}

bool ContentCoding::decodeBase32(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text || !n)
        return true;
    unsigned char area[400];
    uint32_t used = 0;
    bool ok = true;
    for (uint32_t i = 0; i + 8 <= n; i += 8) {
        const char *g = text + i;
        uint64_t v = 0;
        for (int j = 0; j < 8; ++j)
            v = (v << 5) | (base32Value(static_cast<unsigned char>(g[j])) & 31u);
        // Characters outside the alphabet feed ones into every bit they touch.
        for (int j = 0; j < 8; ++j)
            if (base32Value(static_cast<unsigned char>(g[j])) == 0xFF)
                v |= uint64_t(31) << (35 - 5 * j);
        uint32_t count = 5;
        if (g[7] == '=')
            count = 4;
        if (g[5] == '=' && g[7] == '=')
            count = 3;
        if (g[4] == '=' && g[5] == '=' && g[7] == '=')
            count = 2;
        if (g[2] == '=' && g[4] == '=' && g[5] == '=' && g[7] == '=')
            count = 1;
        for (uint32_t j = 0; j < count; ++j)
            area[used++] = static_cast<unsigned char>(v >> (32 - 8 * j));
        if (used > 394) {
            ok = out.append(area, used) && ok;
            used = 0;
        }
    }
    return out.append(area, used) && ok;
}

bool ContentCoding::encodeBase43(const void *bytes, uint32_t n, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    const auto *p = static_cast<const unsigned char *>(bytes);
    char area[256];
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; i += 2) {
        if (i + 1 < n) {
            const uint32_t v = (p[i] << 8) | p[i + 1];
            area[used++] = kBase43Alphabet[v / 1849];
            area[used++] = kBase43Alphabet[(v % 1849) / 43];
            area[used++] = kBase43Alphabet[v % 43];
        } else {
            area[used++] = kBase43Alphabet[p[i] / 43];
            area[used++] = kBase43Alphabet[p[i] % 43];
        }
        if (used > 250) {
            out.appendN(area, used);
            used = 0;
        }
    }
    out.appendN(area, used);
    return true;
}

bool ContentCoding::decodeBase43(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text)
        return true;
    uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (base43Value(static_cast<unsigned char>(text[i])) * 1849u
                            + base43Value(static_cast<unsigned char>(text[i + 1])) * 43u
                            + base43Value(static_cast<unsigned char>(text[i + 2]))) & 0xFFFF;
        out.appendChar(static_cast<unsigned char>(v >> 8));
        out.appendChar(static_cast<unsigned char>(v & 0xFF));
    }
    if (n - i == 2)
        out.appendChar(static_cast<unsigned char>(base43Value(static_cast<unsigned char>(text[i])) * 43u
                                                  + base43Value(static_cast<unsigned char>(text[i + 1]))));
    return true;
}

bool ContentCoding::encodeBase58(const void *bytes, uint32_t n, StringBuffer &out, LogBase &log)
{
    return binToBase58(bytes, n, out, log);
}

bool ContentCoding::binToBase58(const void *bytes, uint32_t n, StringBuffer &out, LogBase &)
{
    if (!bytes || !n)
        return true;
    const auto *p = static_cast<const unsigned char *>(bytes);
    uint32_t zeros = 0;
    while (zeros < n && p[zeros] == 0)
        ++zeros;
    const size_t size = static_cast<size_t>(n - zeros) * 138 / 100 + 1;
    auto *digits = static_cast<unsigned char *>(std::calloc(size, 1));
    if (!digits)
        return false;
    for (uint32_t i = zeros; i < n; ++i) {
        uint32_t carry = p[i];
        for (size_t j = size; j-- > 0;) {
            carry += 256u * digits[j];
            digits[j] = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
    }
    size_t start = 0;
    while (start < size && digits[start] == 0)
        ++start;
    bool ok = out.appendCharN('1', zeros);
    for (size_t j = start; j < size; ++j)
        ok = out.appendChar(kBase58Alphabet[digits[j]]) && ok;
    std::free(digits);
    return ok;
}

bool ContentCoding::decodeBase58(const char *text, DataBuffer &out, LogBase &log)
{
    if (!text)
        return true;
    const size_t len = std::strlen(text);
    size_t zeros = 0;
    while (zeros < len && text[zeros] == '1')
        ++zeros;
    const size_t m = (len - zeros) * 733 / 1000 + 1;
    const size_t words = (m + 3) / 4;
    auto *area = static_cast<uint32_t *>(std::calloc(words, sizeof(uint32_t)));
    if (!area)
        return false;
    const uint32_t topMask = (m % 4) ? (0xFFFFFFFFu << (8 * (m % 4))) : 0;
    const char *error = nullptr;
    for (size_t i = 0; i < len && !error; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int digit = c & 0x80 ? -2 : base58Value(c);
        if (digit < 0) {
            error = digit == -2 ? "base58 decode error 1" : "base58 decode error 2";
            break;
        }
        uint64_t carry = static_cast<uint64_t>(digit);
        for (size_t j = words; j-- > 0;) {
            const uint64_t t = static_cast<uint64_t>(area[j]) * 58 + carry;
            area[j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry)
            error = "base58 decode error 3";
        else if (area[0] & topMask)
            error = "base58 decode error 4";
    }
    if (error) {
        log.logError(error);
        std::free(area);
        return false;
    }
    // The words hold m bytes, most significant first.
    auto *bytes = static_cast<unsigned char *>(std::malloc(words * 4));
    if (!bytes) {
        std::free(area);
        return false;
    }
    for (size_t j = 0; j < words; ++j)
        for (int k = 0; k < 4; ++k)
            bytes[4 * j + k] = static_cast<unsigned char>(area[j] >> (24 - 8 * k));
    const size_t skip = words * 4 - m;
    size_t first = skip;
    while (first < words * 4 && bytes[first] == 0)
        ++first;
    bool ok = out.appendCharN(0, static_cast<uint32_t>(zeros));
    ok = out.append(bytes + first, static_cast<uint32_t>(words * 4 - first)) && ok;
    std::free(bytes);
    std::free(area);
    return ok;
}

void ContentCoding::readLengthPrefixed(const unsigned char **cursor, uint32_t *remaining,
                                       const unsigned char **field, uint32_t *fieldLen)
{
    *field = nullptr;
    if (fieldLen)
        *fieldLen = 0;
    if (*remaining < 4)
        return;
    const unsigned char *p = *cursor;
    const uint32_t len = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    *cursor += 4;
    *remaining -= 4;
    if (*remaining < len)
        return;
    *field = *cursor;
    if (fieldLen)
        *fieldLen = len;
    *cursor += len;
    *remaining -= len;
}
