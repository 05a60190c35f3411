// Feeds outside text to every decoder of the text library: the first byte
// picks the decoder, the rest is its input in a block of exactly that size,
// so a read past the input is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "text/EncodingConvert.h"
#include "text/HtmlHelp.h"
#include "text/PunyCode.h"
#include "core/strings/UrlEncode.h"
#include "text/Utf7.h"
#include "text/Uu.h"
#include "text/coding/ContentCoding.h"

namespace {

// Runs a single conversion, from the first code page to the second, with a converter and output
// buffer of its own. A caller that wants both directions calls it twice with the numbers swapped.
void convertBoth(int32_t from, int32_t to, const unsigned char *p, uint32_t n, LogBase &log)
{
    DataBuffer out;
    EncodingConvert().EncConvert(from, to, p, n, out, log);
}

// s and raw hold the same n bytes, but only s is followed by a NUL. A decoder that takes no length
// must therefore be given s, while one given raw and n has nothing readable behind its input.
void decodeText(uint8_t which, const char *s, uint32_t n, const unsigned char *raw, LogBase &log)
{
    DataBuffer db;
    StringBuffer sb;
    // Remainders 0 to 18 have a case and 19 falls to the default: byte 45 gives 5, byte 39 gives
    // 19. A new decoder needs the divisor raised as well, or its case is never reached.
    switch (which % 20) {
    case 0: ContentCoding::decodeBase64ToDb(s, n, db); break;
    case 1: ContentCoding::decodeBase32(s, n, db); break;
    case 2: ContentCoding::decodeBase43(s, n, db); break;
    // No length is passed, so the terminator behind s is what ends the input.
    case 3: ContentCoding::decodeBase58(s, db, log); break;
    case 4: ContentCoding::decodeQuotedPrintable(s, n, db); break;
    case 5: ContentCoding::decodeQuotedPrintableSimple(s, n, db); break;
    case 6: {
        uint32_t len = 0;
        // The result is a heap block owned by the caller, so it is freed at once; free accepts
        // null if nothing was returned.
        std::free(ContentCoding::qDecodeAlloc(s, n, &len));
        break;
    }
    case 7: sb.appendN(s, n); ContentCoding::QB_DecodeToUtf8(sb, log); break;
    case 8: sb.appendN(s, n); ContentCoding::QB_DecodeToDb(sb, db); break;
    case 9: {
        StringBuffer out, charset;
        sb.appendN(s, n);
        ContentCoding::decodeStarEncoded(sb, "windows-1252", out, charset, log);
        break;
    }
    case 10: _zdUrlEncode::urlDecode(s, db); break;
    case 11: {
        XString in, out;
        in.setFromUtf8N(s, n);
        _zdPunyCode::decodeXs(in, out, log);
        break;
    }
    case 12: {
        DataBuffer in;
        in.append(raw, n);
        utf7ToUtf16(in, db);
        break;
    }
    case 13: {
        DataBuffer in;
        in.append(raw, n);
        modifiedUtf7ToUtf16(in, db);
        break;
    }
    case 14: {
        StringBuffer mode, name;
        Uu().decodeOneFile(s, db, mode, name, log);
        break;
    }
    // Both calls read the same raw bytes, so this is no round trip: the second takes the input
    // itself as 1200, not the output of the first.
    case 15: convertBoth(65001, 1200, raw, n, log); convertBoth(1200, 65001, raw, n, log); break;
    case 16: convertBoth(65001, 12001, raw, n, log); convertBoth(12000, 65001, raw, n, log); break;
    case 17: convertBoth(50220, 65001, raw, n, log); convertBoth(50225, 65001, raw, n, log); break;
    case 18: convertBoth(932, 1200, raw, n, log); convertBoth(949, 50225, raw, n, log); break;
    default: {
        sb.appendN(s, n);
        _zdHtmlHelp::decodeNumericEntities(sb, db, 65001, log);
        StringBuffer charset;
        _zdHtmlHelp::getCharset(sb, charset, log);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The limit of 65536 counts the selector byte, so a decoder gets at most 65535 bytes.
    if (size < 1 || size > (1u << 16))
        return 0;
    const uint32_t n = static_cast<uint32_t>(size - 1);
    // The C-string decoders get a terminated copy; the others an exact block.
    std::vector<char> text(data + 1, data + size);
    // The terminator is not counted in n, so decoders that take a length are not told of it.
    text.push_back('\0');
    // With a one-byte input this vector is empty and data() may be null, so decoders can meet a
    // null pointer with length 0.
    std::vector<unsigned char> raw(data + 1, data + size);
    LogNull log;
    decodeText(data[0], text.data(), n, raw.data(), log);
    return 0;
}
