// The routines every conversion pivots through: a code page or UTF-8 to
// UTF-16 and back (UTF-16 here is little-endian, the machine's order).
#include "core/buffers/DataBuffer.h"
#include "platform/codepages/StoredList.h"
#include "text/CodePageTables.h"
#include "text/EncodingConvert.h"
#include "text/HashConvert.h"
#include "text/TextStage.h"
#include "text/UnicodeTransform.h"
#include "core/strings/Utf8Codec.h"
#include "text/UtfBlocks.h"

namespace {

using Stage = TextStage<512>;

// Double-byte input from this length on (pivot pieces are about 16 KiB) reads through the
// table of every key, which costs about 65,536 look-ups once per page.
constexpr uint32_t kDenseFrom = 1u << 12;

bool isArabicPage(int32_t codePage) { return codePage == 28596 || codePage == 1256; }

// Pages whose bad pair costs both bytes under a substituting error action.
bool consumesBadPair(int32_t codePage)
{
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 51932: case 51936: case 51949:
        return true;
    default:
        return false;
    }
}

void putSub(Stage &stage, const DataBuffer &sub) { stage.putBytes(sub.getData(), sub.getSize()); }

} // namespace

bool EncodingConvert::convertToUnicodeHC(int32_t codePage, const unsigned char *bytes, uint32_t length,
                                         DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "convertToUnicodeHC", log.m_verboseLogging);
    if (log.m_verboseLogging) {
        log.logDataLong("fromCodePage", codePage);
        log.logDataUint32("inDataLen", length);
    }
    if (!ensureHashToUnicode(codePage, log)) {
        if (log.m_verboseLogging)
            log.logError("ensureHashToUnicode failed.");
        return false;
    }
    if (isStoredSingleBytePage(codePage)) {
        const UnicodeLookup *lookup = unicodeLookupOf(codePage);
        return lookup && convertToUnicodeByLookup(*lookup, bytes, length, out, log);
    }
    if (isStoredMultiBytePage(codePage))
        return convertToUnicodeHCVar(toUnicodeTableOf(codePage), codePage, bytes, length, out, log);
    return false;
}

bool EncodingConvert::convertToUnicodeByLookup(const UnicodeLookup &lookup, const unsigned char *bytes,
                                               uint32_t length, DataBuffer &out, LogBase &log)
{
    if (!bytes || !length)
        return true;
    LogContextExitor ctx(log, "convertToUnicodeByLookup", log.m_verboseLogging);
    // Runs of mapped bytes go straight through the table into the output.
    const uint16_t *units = lookup.units;
    const auto work = [=](size_t i, size_t end, unsigned char *&out16) {
        unsigned char *o = out16;
        for (; i < end; ++i, o += 2) {
            const unsigned char b = bytes[i];
            const uint16_t u = units[b];
            if (u == 0 && b != 0)
                break;
            o[0] = static_cast<unsigned char>(u & 0xFF);
            o[1] = static_cast<unsigned char>(u >> 8);
        }
        out16 = o;
        return i;
    };
    return convertInChunks(out, length, [](size_t k) { return 2 * k; }, work, [&](size_t i) {
        badSource(bytes + i, 1, false, m_fromCodePage, out, log);
        return i + 1;
    });
}

bool EncodingConvert::convertToUnicodeHCVar(const HashConvert *table, int32_t codePage,
                                            const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                            LogBase &log)
{
    if (!table) {
        log.logError("convertToUnicodeHCVar: missing hc");
        return false;
    }
    if (!bytes || !length)
        return true;
    const bool identity = table->getAsciiPassThrough();
    // A long text pays once for a table of every key instead of a hash look-up each.
    const uint16_t *dense = length >= kDenseFrom ? table->denseValues() : nullptr;
    const auto work = [=](size_t i, size_t end, unsigned char *&out16) {
        unsigned char *o = out16;
        while (i < end) {
            const unsigned char b = bytes[i];
            if (identity && b < 0x80) {
                const size_t run = utfblocks::widenAscii<utfblocks::Utf16Le>(bytes + i, end - i, o);
                i += run;
                o += 2 * run;
                continue;
            }
            int len = 0;
            uint16_t unit = 0;
            if (i + 1 < length) {
                if (dense) {
                    unit = dense[static_cast<uint32_t>(b) << 8 | bytes[i + 1]];
                    len = unit ? 2 : 0;
                } else {
                    unit = table->find(static_cast<uint32_t>(b) | (static_cast<uint32_t>(bytes[i + 1]) << 8), len);
                }
            }
            if (!len)
                unit = table->singleByteReverse(b);
            if (unit == 0 && b != 0)
                break;
            o[0] = static_cast<unsigned char>(unit);
            o[1] = static_cast<unsigned char>(unit >> 8);
            o += 2;
            i += len ? 2 : 1;
        }
        out16 = o;
        return i;
    };
    bool imperfect = false;
    const bool room = convertInChunks(out, length, [](size_t k) { return 2 * k + 32; }, work, [&](size_t i) {
        imperfect = true;
        if (const uint32_t n = codepagedata::unstoredSequenceLength(codePage, bytes + i, length - i)) {
            badSource(bytes + i, n, true, codePage, out, log);
            return i + n;
        }
        const bool pair = m_errorAction && i + 1 < length && consumesBadPair(codePage);
        badSource(bytes + i, pair ? 2 : 1, pair, codePage, out, log);
        return i + (pair ? 2 : 1);
    });
    if (imperfect && log.m_verboseLogging)
        log.logError("imperfect conversion in convertToUnicodeHCVar");
    return room;
}

bool EncodingConvert::convertFromUnicodeHC(int32_t codePage, const unsigned char *utf16, uint32_t numBytes,
                                           DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "convertFromUnicodeHC", log.m_verboseLogging);
    if (log.m_verboseLogging) {
        log.logDataLong("toCodePage", codePage);
        log.logDataUint32("inDataLen", numBytes);
        log.logDataLong("isLittleEndian", 1);
    }
    ensureHashFromUnicode(codePage, log);
    if (!isStoredSingleBytePage(codePage) && !isStoredMultiBytePage(codePage))
        return false;
    const HashConvert *table = fromUnicodeTableOf(codePage);
    if (!isArabicPage(codePage) || !utf16 || numBytes < 2)
        return convertFromUnicodeHCVar(table, utf16, numBytes, out, log);
    // Arabic-Indic digits are written as the ASCII digits.
    DataBuffer copy;
    if (!copy.append(utf16, numBytes))
        return false;
    unsigned char *p = copy.getData();
    for (uint32_t i = 0; i + 1 < numBytes; i += 2) {
        const uint32_t u = p[i] | (p[i + 1] << 8);
        if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) {
            p[i] = static_cast<unsigned char>('0' + (u & 0x0F));
            p[i + 1] = 0;
        }
    }
    return convertFromUnicodeHCVar(table, p, numBytes, out, log);
}

bool EncodingConvert::convertFromUnicodeHCVar(const HashConvert *table, const unsigned char *utf16,
                                              uint32_t numBytes, DataBuffer &out, LogBase &log)
{
    if (!table)
        return false;
    if (!utf16 || !numBytes)
        return true;
    if (numBytes == 1)
        return false;
    bool ok = (numBytes & 1) == 0;
    const uint32_t n = numBytes & ~1u;
    const bool identity = table->getAsciiPassThrough();
    Stage stage(out);
    for (uint32_t i = 0; i + 1 < n;) {
        const uint32_t u = utf16[i] | (utf16[i + 1] << 8);
        if (m_inSecondLeg && u == 0xEFFD) {
            const unsigned char *carried = nullptr;
            uint32_t carriedLen = 0;
            if (const uint32_t skip = passThrough(utf16 + i, n - i, carried, carriedLen)) {
                stage.putBytes(carried, carriedLen);
                i += skip;
                continue;
            }
        }
        i += 2;
        if (identity && u < 0x80) {
            stage.put(static_cast<unsigned char>(u));
            continue;
        }
        int len = 0;
        const uint16_t v = table->find(u, len);
        if (len == 1) {
            stage.put(static_cast<unsigned char>(v & 0xFF));
        } else if (len == 2) {
            unsigned char *o = stage.room(2);
            o[0] = static_cast<unsigned char>(v & 0xFF);
            o[1] = static_cast<unsigned char>(v >> 8);
            stage.advance(2);
        } else if (u == 0) {
            stage.put(0);
        } else {
            ok = false;
            m_lossy = true;
            if (m_errorAction) {
                DataBuffer sub;
                substituteUnit(static_cast<uint16_t>(u), sub, log);
                putSub(stage, sub);
            }
        }
    }
    return stage.flush() && ok;
}

bool EncodingConvert::convertFromUnicode(const unsigned char *utf16, uint32_t numBytes, DataBuffer &out,
                                         LogBase &log)
{
    if (!utf16 || !numBytes)
        return true;
    if (numBytes == 1)
        return false;
    LogContextExitor ctx(log, "convertFromUnicode", log.m_verboseLogging);
    const bool joinPairs = m_combineSurrogates && fourByteUtf8Allowed.load(std::memory_order_relaxed);
    const size_t n = numBytes & ~1u;
    const bool stopAtMark = m_inSecondLeg, keepNul = m_keepEveryUnit;
    const auto work = [=](size_t i, size_t end, unsigned char *&o) {
        return utfblocks::encodeUtf16(utf16, i, end, n, o, joinPairs, stopAtMark, keepNul);
    };
    // A pass-through mark: its carried bytes, or else the unit itself.
    const auto mark = [&](size_t i) -> size_t {
        const unsigned char *carried = nullptr;
        uint32_t carriedLen = 0;
        const auto left = static_cast<uint32_t>(n - i);
        const uint32_t skip = left >= 4 ? passThrough(utf16 + i, left, carried, carriedLen) : 0;
        if (skip) {
            out.append(carried, carriedLen);
            return i + skip;
        }
        unsigned char unit[3];
        out.append(unit, static_cast<uint32_t>(utf8codec::put3(0xEFFD, unit) - unit));
        return i + 2;
    };
    if (!convertInChunks(out, n, [](size_t k) { return k / 2 * 3 + 8; }, work, mark))
        return false;
    return (numBytes & 1) == 0;
}

bool EncodingConvert::cv_utf8_to_utf16(const unsigned char *utf8, uint32_t length, DataBuffer &out, LogBase &log)
{
    if (!utf8 || !length)
        return true;
    LogContextExitor ctx(log, "cv_utf8_to_utf16", log.m_verboseLogging);
    const auto work = [=](size_t i, size_t end, unsigned char *&o) {
        return utfblocks::decodeUtf8<utfblocks::Utf16Le>(utf8, i, end, length, o);
    };
    // Only the bad byte is lost; what follows it is read again.
    return convertInChunks(out, length, [](size_t k) { return 2 * k + 16; }, work, [&](size_t i) {
        if (m_keepEveryUnit && length - i >= 3 && utf8[i] == 0xED && (utf8[i + 1] & 0xE0) == 0xA0 &&
            (utf8[i + 2] & 0xC0) == 0x80) {
            const uint32_t u = 0xD000 | (uint32_t(utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            const unsigned char unit[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
            out.append(unit, 2);
            return i + 3;
        }
        badSource(utf8 + i, 1, false, 65001, out, log);
        return i + 1;
    });
}
