/*
 * Turns text in one code page into another and appends it to the caller's buffer. EncConvert
 * settles the special cases, rewrites the escape-driven Japanese, Korean and Chinese encodings as
 * double-byte text, and hands over to convertToTarget, which picks an intermediate form for
 * targets that need a last re-encoding. convert_a then skips a byte-order mark, normalises the
 * source and either converts in one step or lets convertPivot run two legs through UTF-16. The
 * code pages, leg flags and lossy flag are members shared by these steps, so one object must not
 * serve two conversions at once.
 */
#include "text/EncodingConvert.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/Utf8Codec.h"
#include "text/CharsetNaming.h"
#include "text/CodePageTables.h"
#include "text/HzGb2312.h"
#include "text/Japanese.h"
#include "text/Korean.h"
#include "text/MacArabic.h"
#include "text/UnicodeTransform.h"
#include "text/Utf7.h"

namespace {

// The two Alt numbers are handled exactly like 12000 and 12001.
enum : int32_t {
    kUtf16Le = 1200,
    kUtf16Be = 1201,
    kUtf32Le = 12000,
    kUtf32Be = 12001,
    kUtf32LeAlt = 65005,
    kUtf32BeAlt = 65006,
    kUtf7 = 65000,
    kUtf8 = 65001,
    kUsAscii = 20127,
    kShiftJis = 932,
    kGbk = 936,
    kKorean = 949,
    kMacArabic = 10004,
    kIso2022Kr = 50225,
    kHz = 52936,
};

// Input bytes per piece of a pivot conversion.
constexpr size_t kPivotPiece = 1u << 14;

// Whether the first leg may stop before p[j] and start again there with the
// same result: no character of the page can run across that point.
bool isFreshStart(int32_t from, const unsigned char *p, size_t j)
{
    // 0xED is refused because both halves of a surrogate pair written as two 3-byte sequences
    // start with it, and a cut between them would separate the pair.
    if (from == kUtf8) // not a continuation byte, nor the second half of the six-byte pair form
        return p[j] < 0x80 || (p[j] >= 0xC0 && p[j] != 0xED);
    if (isStoredSingleBytePage(from))
        return true;
    // Lead bytes are 0x80 and above, so after two ASCII bytes a character starts.
    return j >= 2 && p[j - 1] < 0x80 && p[j - 2] < 0x80;
}

// The end of the piece that starts at start: the last fresh start within
// piece bytes, else the first one after them, else the end of the input.
size_t pieceEnd(int32_t from, const unsigned char *p, size_t start, size_t n, size_t piece)
{
    // Each result is greater than start, which is what lets the loop in convertPivot finish.
    if (n - start <= piece)
        return n;
    // With a piece of 16384 and start 0 this tries 16384 down to 8193, so a cut never leaves a
    // very short piece.
    for (size_t j = start + piece; j > start + piece / 2; --j)
        if (isFreshStart(from, p, j))
            return j;
    // Text without a fresh start in that range makes a longer piece, up to the whole rest, rather
    // than a split character.
    for (size_t j = start + piece + 1; j < n; ++j)
        if (isFreshStart(from, p, j))
            return j;
    return n;
}

bool isIso2022Jp(int32_t cp) { return cp == 50220 || cp == 50221 || cp == 50222; }
bool isUtf32(int32_t cp) { return cp == kUtf32Le || cp == kUtf32Be || cp == kUtf32LeAlt || cp == kUtf32BeAlt; }
bool isUtf32Be(int32_t cp) { return cp == kUtf32Be || cp == kUtf32BeAlt; }

// Pages whose bytes US-ASCII text passes through unchanged.
bool asciiSuperset(int32_t cp) { return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28605); }

// Appends the bytes with every 2-byte (or 4-byte) unit reversed; a partial unit is left out.
bool appendSwapped(const unsigned char *p, uint32_t n, uint32_t unit, DataBuffer &out)
{
    // Five bytes 01 02 03 04 05 with unit 2 give whole = 4 and append 02 01 04 03.
    const uint32_t whole = n - n % unit;
    unsigned char *o = out.getAppendPtr(whole);
    if (whole && !o)
        return false;
    for (uint32_t i = 0; i < whole; i += unit)
        for (uint32_t k = 0; k < unit; ++k)
            o[i + k] = p[i + unit - 1 - k];
    // The size grows only after the bytes are in place; getAppendPtr by itself just provides the
    // room.
    out.addToSize(whole);
    return true;
}

// The mark's length is passed in because the UTF-32 marks contain zero bytes, which would end a C
// string early.
bool startsWith(const unsigned char *p, uint32_t n, const char *mark, uint32_t m)
{
    return n >= m && std::memcmp(p, mark, m) == 0;
}

} // namespace

EncodingConvert::EncodingConvert() = default;
EncodingConvert::~EncodingConvert() = default;

bool EncodingConvert::EncConvert(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                                 uint32_t length, DataBuffer &out, LogBase &log)
{
    // Empty input counts as success and leaves out as it was.
    if (!bytes || length == 0)
        return true;
    // A PDF is binary data, so it is copied whole whatever pages are named, even pages that would
    // be refused below.
    if (length >= 7 && std::memcmp(bytes, "%PDF-1", 6) == 0)
        return out.append(bytes, length);
    LogContextExitor ctx(log, "EncConvert", log.m_verboseLogging);
    if (log.m_verboseLogging) {
        log.logDataLong("fromCodePage", fromCodePage);
        log.logDataLong("toCodePage", toCodePage);
    }
    // A target of 0 is filled in first, then a source of 0. If both are 0 they stay equal and the
    // bytes are copied below.
    if (toCodePage == 0)
        toCodePage = fromCodePage;
    if (fromCodePage == 0)
        fromCodePage = toCodePage;
    // This test has to precede the range check, otherwise 0 to 0 would be refused instead of
    // copied.
    if (fromCodePage == toCodePage)
        return out.append(bytes, length);
    if (fromCodePage < 100 || toCodePage < 100)
        return false;

    // Declared at function level because bytes points into it until the conversion has ended.
    DataBuffer rearranged;
    if (fromCodePage == kMacArabic) {
        if (!macArabicToLogicalOrder(bytes, length, rearranged))
            return false;
        bytes = rearranged.getData();
        length = rearranged.getSize();
    }
    // These encodings switch character sets by escape sequences, so they have no table of their
    // own here. They become Shift-JIS (932), code page 949 or code page 936 first, and that text
    // is converted in their place.
    if (isIso2022Jp(fromCodePage) || fromCodePage == kIso2022Kr || fromCodePage == kHz) {
        DataBuffer pivot;
        int32_t pivotPage = kShiftJis;
        if (isIso2022Jp(fromCodePage)) {
            if (log.m_verboseLogging)
                log.logInfo("Converting from iso-2022-*");
            Japanese().iso2022JpToShiftJis(bytes, length, pivot, log);
        } else if (fromCodePage == kIso2022Kr) {
            pivotPage = kKorean;
            Korean().iso2022KrToEucKr(bytes, length, pivot);
        } else {
            pivotPage = kGbk;
            hzToGb2312(bytes, length, pivot);
        }
        // Input that held nothing but escapes, for example, leaves no text to convert.
        if (pivot.getSize() == 0)
            return true;
        if (toCodePage == pivotPage)
            return out.appendDb(pivot);
        // The pivot page is none of the escape encodings, so this call goes one level deep at
        // most. For 50220 to 50221 it runs as 932 to 50221, and convertToTarget puts the escapes
        // back.
        return EncConvert(pivotPage, toCodePage, pivot.getData(), pivot.getSize(), out, log);
    }
    // After a recursive call the members name the pivot page as the source, for example 932 and
    // not 50220.
    m_inSecondLeg = false;
    m_fromCodePage = fromCodePage;
    m_toCodePage = toCodePage;
    return convertToTarget(fromCodePage, toCodePage, bytes, length, out, log);
}

// The target decides how the last step is made.
bool EncodingConvert::convertToTarget(int32_t from, int32_t to, const unsigned char *bytes, uint32_t length,
                                      DataBuffer &out, LogBase &log)
{
    // Holds the intermediate text; bytes may be pointed into it, so it lives as long as the
    // function.
    DataBuffer mid;
    if (to == kUtf7) {
        if (!convert_a(from, kUtf16Le, bytes, length, mid, log))
            return false;
        return utf16ToUtf7(mid, out);
    }
    // UTF-32 is written from UTF-8, so other sources take that form first.
    if (isUtf32(to)) {
        if (from != kUtf8) {
            if (!convert_a(from, kUtf8, bytes, length, mid, log))
                return false;
            bytes = mid.getData();
            length = mid.getSize();
        }
        if (utf8ToUtf32(isUtf32Be(to), reinterpret_cast<const char *>(bytes), length, out))
            return true;
        m_lossy = true;
        return false;
    }
    // The text is made as little-endian units and then swapped, 41 00 becoming 00 41. m_toCodePage
    // is set to 1200 because that is the page the conversion itself writes.
    if (to == kUtf16Be) {
        m_toCodePage = kUtf16Le;
        convert_a(from, kUtf16Le, bytes, length, mid, log);
        return appendSwapped(mid.getData(), mid.getSize(), 2, out);
    }
    // The result is kept in ok and not acted on at once: whatever could be converted is still
    // encoded and appended, and the caller learns of the failure afterwards. The two targets below
    // work the same way.
    if (isIso2022Jp(to)) {
        const bool ok = convert_a(from, kShiftJis, bytes, length, mid, log);
        Japanese().shiftJisToIso2022Jp(mid.getData(), mid.getSize(), out, log);
        return ok;
    }
    if (to == kIso2022Kr) {
        const bool ok = convert_a(from, kKorean, bytes, length, mid, log);
        Korean().eucKrToIso2022Kr(mid.getData(), mid.getSize(), out);
        return ok;
    }
    // Here the last step can fail too, which counts as loss even if convert_a succeeded.
    if (to == kHz) {
        const bool ok = convert_a(from, kGbk, bytes, length, mid, log);
        if (gb2312ToHz(mid.getData(), mid.getSize(), out))
            return ok;
        m_lossy = true;
        return false;
    }
    return convert_a(from, to, bytes, length, out, log);
}

bool EncodingConvert::convert_a(int32_t from, int32_t to, const unsigned char *bytes, uint32_t length,
                                DataBuffer &out, LogBase &log)
{
    if (!bytes || length == 0)
        return true;
    LogContextExitor ctx(log, "convert_a", log.m_verboseLogging);
    // A byte-order mark of the source is read and skipped.
    bool bigEndian = from == kUtf16Be || isUtf32Be(from);
    // The length is tested first, so a text that is only a mark passes too and ends as empty
    // below.
    if (from == kUtf8 && length > 2 && startsWith(bytes, length, "\xEF\xBB\xBF", 3)) {
        bytes += 3;
        length -= 3;
    } else if ((from == kUtf16Le || from == kUtf16Be) && length >= 2
               && (bytes[0] == 0xFE || bytes[0] == 0xFF) && (bytes[0] ^ bytes[1]) == 0x01) {
        // The mark overrules the page number: FF FE under 1201 is read as little-endian. The XOR
        // test above accepts just FE FF and FF FE, since FE ^ FF is 01.
        bigEndian = bytes[0] == 0xFE;
        bytes += 2;
        length -= 2;
    } else if (isUtf32(from) && length >= 4) {
        // The big-endian mark starts with 00 and the little-endian one with FF, so the first byte
        // tells them apart.
        if (startsWith(bytes, length, "\x00\x00\xFE\xFF", 4) || startsWith(bytes, length, "\xFF\xFE\x00\x00", 4)) {
            bigEndian = bytes[0] == 0;
            bytes += 4;
            length -= 4;
        }
    }
    if (length == 0)
        return true;
    // convertToTarget asks for equal pages when the source already is the intermediate page, as
    // with 936 to 52936.
    if (from == to)
        return out.append(bytes, length);
    // A shortcut that needs no table. For the single-byte targets the bytes are copied as they
    // stand.
    if (from == kUsAscii && (to == kUtf8 || asciiSuperset(to))) {
        if (to != kUtf8)
            return out.append(bytes, length);
        // Only 7-bit bytes are text in US-ASCII.
        for (uint32_t i = 0; i < length; ++i) {
            // Zero bytes vanish silently, while bytes from 0x80 up are dropped and mark the
            // conversion lossy. So 41 00 E9 42 gives 41 42 and the result is still true.
            if (bytes[i] != 0 && bytes[i] < 0x80)
                out.appendChar(bytes[i]);
            else if (bytes[i] != 0)
                m_lossy = true;
        }
        return true;
    }

    // Normalise the source to little-endian UTF-16 or to UTF-8.
    DataBuffer norm;
    // From here on bytes, length and from are replaced together, so that they always describe the
    // same text. norm owns the new bytes and must outlive the conversion below.
    if (from == kUtf16Le || from == kUtf16Be) {
        if (bigEndian) {
            // A single byte holds no whole unit, so there is nothing to convert.
            if (length < 2)
                return true;
            if (!appendSwapped(bytes, length, 2, norm))
                return false;
            bytes = norm.getData();
            length = norm.getSize();
        }
        from = kUtf16Le;
    } else if (isUtf32(from)) {
        if (length < 4)
            return true;
        // le is needed only until utf32ToUtf8 has written norm, so it may end with this block.
        DataBuffer le;
        const unsigned char *units = bytes;
        if (bigEndian) {
            if (!appendSwapped(bytes, length, 4, le))
                return false;
            units = le.getData();
        }
        // The division leaves out a partial unit at the end: 10 bytes are read as 2 units.
        utf32ToUtf8(units, length / 4, norm);
        bytes = norm.getData();
        length = norm.getSize();
        from = kUtf8;
    } else if (from == kUtf7) {
        // utf7ToUtf16 reads from a DataBuffer, so the input is copied into one.
        DataBuffer in;
        if (!in.append(bytes, length))
            return false;
        // Malformed UTF-7 does not stop the conversion; what was decoded goes on and only the
        // lossy flag records it.
        if (!utf7ToUtf16(in, norm))
            m_lossy = true;
        bytes = norm.getData();
        length = norm.getSize();
        from = kUtf16Le;
    }
    // Normalising may have produced no text at all.
    if (length == 0 || !bytes)
        return true;
    // The source may have become the target by now: 1201 to 1200 ends here with its bytes swapped,
    // and 12000 to 65001 with the UTF-8 just made.
    if (from == to)
        return out.append(bytes, length);

    // A direct conversion is not a leg of a pivot. Only convertPivot raises these flags, around
    // each of its calls.
    m_inFirstLeg = m_inSecondLeg = false;
    if (from == kUtf16Le) {
        if (to == kUtf8) {
            if (log.m_verboseLogging)
                log.logInfo("converting from utf-16 to utf-8");
            // The room is reckoned on top of the present size, because out may already hold text
            // such as a byte-order mark.
            out.ensureBuffer(out.getSize() + static_cast<uint32_t>(utf8codec::utf8RoomOfUtf16Le(bytes, length)));
            return convertFromUnicode(bytes, length, out, log);
        }
        // Reserves one byte per unit plus four: 1000 bytes of UTF-16 are 500 units and reserve
        // 504.
        out.ensureBuffer(out.getSize() + length / 2 + 4);
        return convertFromUnicodeHC(to, bytes, length, out, log);
    }
    if (to == kUtf16Le) {
        // For a code page this allows one 2-byte unit per source byte.
        out.ensureBuffer(out.getSize() + static_cast<uint32_t>(from == kUtf8 ? utf8codec::utf16RoomOfUtf8(bytes, length)
                                                                             : 2 * length));
        if (from == kUtf8) {
            if (log.m_verboseLogging)
                log.logInfo("converting from utf-8 to utf-16");
            return cv_utf8_to_utf16(bytes, length, out, log);
        }
        return convertToUnicodeHC(from, bytes, length, out, log);
    }
    // Neither side is UTF-16 any more, so two legs are needed.
    return convertPivot(from, to, bytes, length, out, log);
}

// A code page or UTF-8 to another through UTF-16, piece by piece so that
// the UTF-16 between the legs stays in the cache.
bool EncodingConvert::convertPivot(int32_t from, int32_t to, const unsigned char *bytes, uint32_t length,
                                   DataBuffer &out, LogBase &log)
{
    const bool verbose = log.m_verboseLogging;
    if (verbose)
        log.logInfo(from == kUtf8 ? "Converting from utf-8 using utf-16 as a pivot table..."
                    : to == kUtf8 ? "Converting to utf-8 using utf-16 as a pivot table..."
                                  : "Converting by using utf-16 as a pivot table...");
    // A verbose log describes each leg once, so the input then goes whole.
    const size_t piece = verbose ? length : kPivotPiece;
    // One buffer serves all pieces, which spares an allocation per piece.
    DataBuffer utf16;
    bool ok = true;
    for (size_t start = 0; start < length;) {
        // For a stored single-byte page with 20000 bytes the pieces are 0 to 16384 and 16384 to
        // 20000.
        const size_t end = pieceEnd(from, bytes, start, length, piece);
        const auto n = static_cast<uint32_t>(end - start);
        // Without this the second leg would convert the earlier pieces again.
        utf16.clearData();
        utf16.ensureBuffer(2 * n + 4);
        // Each flag is up only during its own leg, so the shared routines can tell which leg they
        // serve and a direct call later sees neither.
        m_inFirstLeg = true;
        const bool first = from == kUtf8 ? cv_utf8_to_utf16(bytes + start, n, utf16, log)
                                         : convertToUnicodeHC(from, bytes + start, n, utf16, log);
        m_inFirstLeg = false;
        // A failed first leg ends the whole conversion, but the output of earlier pieces stays in
        // out.
        if (!first) {
            if (verbose && to == kUtf8)
                log.logError("convertToUnicodeHC failed.");
            return false;
        }
        if (verbose && to == kUtf8)
            log.logDataUint32("szUtf16_inBytes", utf16.getSize());
        m_inSecondLeg = true;
        if (to == kUtf8) {
            const bool second = convertFromUnicode(utf16.getData(), utf16.getSize(), out, log);
            if (!second && verbose)
                log.logError("convertFromUnicode failed.");
            if (verbose)
                log.logDataUint32("szResult_inBytes", out.getSize());
            // A failed second leg is only remembered: the remaining pieces are still converted and
            // false is returned at the end.
            ok = second && ok;
        } else {
            // The call stands to the left of && so that it runs even after an earlier piece
            // failed; the other order would skip the rest of the text.
            ok = convertFromUnicodeHC(to, utf16.getData(), utf16.getSize(), out, log) && ok;
        }
        m_inSecondLeg = false;
        start = end;
    }
    return ok;
}

bool EncodingConvert::convertWithBom(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                                     uint32_t length, DataBuffer &out, LogBase &log)
{
    // The mark is appended before anything is converted, so it remains in out when the input is
    // empty or the conversion fails.
    const int32_t target = toCodePage ? toCodePage : fromCodePage;
    if (target == kUtf8)
        out.append("\xEF\xBB\xBF", 3);
    else if (target == kUtf16Be)
        out.append("\xFE\xFF", 2);
    else if (target == kUtf16Le)
        out.append("\xFF\xFE", 2);
    return EncConvert(fromCodePage, toCodePage, bytes, length, out, log);
}

bool EncodingConvert::convertFromCharsetName(const StringBuffer &fromName, int32_t toCodePage,
                                             const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                             LogBase &log)
{
    return convertFromCharsetName(fromName.getString(), toCodePage, bytes, length, out, log);
}

bool EncodingConvert::convertFromCharsetName(const char *fromName, int32_t toCodePage, const unsigned char *bytes,
                                             uint32_t length, DataBuffer &out, LogBase &log)
{
    // EncConvert does not clear this flag, so clearing it here makes wasLossy() speak of this call
    // alone.
    m_lossy = false;
    const int32_t from = CharsetNaming::codePageOfName(fromName);
    if (from == 0) {
        log.logError("Unrecognized fromCharset");
        log.logData("charsetName", fromName ? fromName : "");
        return false;
    }
    return EncConvert(from, toCodePage, bytes, length, out, log);
}

bool EncodingConvert::convertToCharsetName(int32_t fromCodePage, const StringBuffer &toName,
                                           const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                           LogBase &log)
{
    return convertToCharsetName(fromCodePage, toName.getString(), bytes, length, out, log);
}

bool EncodingConvert::convertToCharsetName(int32_t fromCodePage, const char *toName, const unsigned char *bytes,
                                           uint32_t length, DataBuffer &out, LogBase &log)
{
    const int32_t to = CharsetNaming::codePageOfName(toName);
    // An unknown name gives 0, which EncConvert would take to mean the source page and so copy the
    // bytes unconverted. It has to be stopped here.
    return to != 0 && EncConvert(fromCodePage, to, bytes, length, out, log);
}

bool EncodingConvert::convertToCharsetNameWithBom(int32_t fromCodePage, const char *toName,
                                                  const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                                  LogBase &log)
{
    const int32_t to = CharsetNaming::codePageOfName(toName);
    // The name is checked first, so an unknown one leaves out without a stray mark.
    return to != 0 && convertWithBom(fromCodePage, to, bytes, length, out, log);
}

bool EncodingConvert::convertCharsetNames(const char *fromName, const char *toName, const unsigned char *bytes,
                                          uint32_t length, DataBuffer &out, LogBase &log)
{
    const int32_t from = CharsetNaming::codePageOfName(fromName);
    const int32_t to = CharsetNaming::codePageOfName(toName);
    // Both names must be known, since a 0 on either side would silently take the other side's
    // page.
    return from != 0 && to != 0 && EncConvert(from, to, bytes, length, out, log);
}

bool EncodingConvert::ansiToCodePage(int32_t toCodePage, const unsigned char *bytes, uint32_t length,
                                     DataBuffer &out, LogBase &log)
{
    // The page is asked for at each call. If it equals toCodePage, the bytes are copied unchanged.
    return EncConvert(static_cast<int32_t>(PsdkWin32::ansiCodePage()), toCodePage, bytes, length, out, log);
}

bool EncodingConvert::codePageToAnsi(int32_t fromCodePage, const unsigned char *bytes, uint32_t length,
                                     DataBuffer &out, LogBase &log)
{
    return EncConvert(fromCodePage, static_cast<int32_t>(PsdkWin32::ansiCodePage()), bytes, length, out, log);
}

bool EncodingConvert::oemToCodePage(int32_t toCodePage, const unsigned char *bytes, uint32_t length,
                                    DataBuffer &out, LogBase &log)
{
    return EncConvert(static_cast<int32_t>(PsdkWin32::oemCodePage()), toCodePage, bytes, length, out, log);
}

bool EncodingConvert::codePageToOem(int32_t fromCodePage, const unsigned char *bytes, uint32_t length,
                                    DataBuffer &out, LogBase &log)
{
    return EncConvert(fromCodePage, static_cast<int32_t>(PsdkWin32::oemCodePage()), bytes, length, out, log);
}
