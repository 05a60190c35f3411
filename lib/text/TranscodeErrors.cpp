// What stands in for a character that cannot be converted (the error
// actions), and the escape that carries kept bytes across a pivot.
#include "core/buffers/DataBuffer.h"
#include "text/EncodingConvert.h"

namespace {

constexpr unsigned char kEscape0 = 0xFD;
constexpr unsigned char kEscape1 = 0xEF;
constexpr uint32_t kMaxCarried = 5;

// "&#x" with two upper-case hex digits per byte and ";", as bytes or as UTF-16 units.
void appendHexReference(const unsigned char *bytes, uint32_t n, bool asUtf16, DataBuffer &sub)
{
    static const char kHex[] = "0123456789ABCDEF";
    auto put = [&](char c) {
        sub.appendChar(static_cast<unsigned char>(c));
        if (asUtf16)
            sub.appendChar(0);
    };
    put('&');
    put('#');
    put('x');
    for (uint32_t i = 0; i < n; ++i) {
        put(kHex[bytes[i] >> 4]);
        put(kHex[bytes[i] & 0x0F]);
    }
    put(';');
}

} // namespace

void EncodingConvert::nestedConvert(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                                    uint32_t length, DataBuffer &out, LogBase &log)
{
    const int32_t action = m_errorAction, from = m_fromCodePage, to = m_toCodePage;
    const bool first = m_inFirstLeg, second = m_inSecondLeg, lossy = m_lossy;
    m_errorAction = 0;
    m_inFirstLeg = m_inSecondLeg = false;
    EncConvert(fromCodePage, toCodePage, bytes, length, out, log);
    m_errorAction = action;
    m_fromCodePage = from;
    m_toCodePage = to;
    m_inFirstLeg = first;
    m_inSecondLeg = second;
    m_lossy = lossy;
}

void EncodingConvert::badSource(const unsigned char *bytes, uint32_t n, bool pair, int32_t sourcePage,
                                DataBuffer &out, LogBase &log)
{
    m_lossy = true;
    if (!m_errorAction)
        return;
    DataBuffer sub;
    substituteSource(bytes, n, pair, sourcePage, sub, log);
    out.append(sub.getData(), sub.getSize());
}

void EncodingConvert::substituteSource(const unsigned char *bytes, uint32_t n, bool pair, int32_t sourcePage,
                                       DataBuffer &sub, LogBase &log)
{
    auto escape = [&](uint32_t count) {
        if (m_inFirstLeg) {
            const unsigned char head[3] = {kEscape0, kEscape1, static_cast<unsigned char>(count)};
            sub.append(head, 3);
        }
    };
    switch (m_errorAction) {
    case 1:
        if (m_errorBytesLength > 0) {
            escape(static_cast<uint32_t>(m_errorBytesLength));
            sub.append(m_errorBytes, static_cast<uint32_t>(m_errorBytesLength));
        }
        break;
    case 2:
        appendHexReference(bytes, n, true, sub);
        break;
    case 6:
        nestedConvert(sourcePage, m_errorCodePage ? m_errorCodePage : m_toCodePage, bytes, n, sub, log);
        break;
    case 7:
        escape(n);
        sub.append(bytes, n);
        break;
    case 8:
        if (!pair && sourcePage != 65001) {
            sub.appendChar(bytes[0]);
            sub.appendChar(0);
        }
        break;
    default:
        break;
    }
}

void EncodingConvert::substituteUnit(uint16_t unit, DataBuffer &sub, LogBase &log)
{
    const unsigned char units[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
    switch (m_errorAction) {
    case 1:
        sub.append(m_errorBytes, static_cast<uint32_t>(m_errorBytesLength));
        break;
    case 2:
        if (m_inSecondLeg) {
            DataBuffer back;
            nestedConvert(1200, m_fromCodePage, units, 2, back, log);
            if (back.getSize())
                appendHexReference(back.getData(), back.getSize(), false, sub);
        } else {
            appendHexReference(units, 2, false, sub);
        }
        break;
    case 6:
        nestedConvert(1200, m_errorCodePage ? m_errorCodePage : m_toCodePage, units, 2, sub, log);
        break;
    case 7:
        if (m_inSecondLeg)
            nestedConvert(1200, m_fromCodePage, units, 2, sub, log);
        else
            sub.append(units, 2);
        break;
    default:
        break;
    }
}

uint32_t EncodingConvert::passThrough(const unsigned char *p, uint32_t left, const unsigned char *&carried,
                                      uint32_t &carriedLen)
{
    carried = nullptr;
    carriedLen = 0;
    if (left < 3 || p[0] != kEscape0 || p[1] != kEscape1)
        return 0;
    const uint32_t count = p[2];
    if (count > kMaxCarried)
        return 2;
    if (3 + count > left)
        return 3;
    carried = p + 3;
    carriedLen = count;
    return 3 + count;
}

void EncodingConvert::setErrorBytes(const unsigned char *bytes, uint32_t n)
{
    if (!bytes)
        n = 0;
    if (n > sizeof(m_errorBytes))
        n = sizeof(m_errorBytes);
    for (uint32_t i = 0; i < n; ++i)
        m_errorBytes[i] = bytes[i];
    m_errorBytesLength = static_cast<int32_t>(n);
}
