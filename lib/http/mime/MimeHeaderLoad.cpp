// Parsing raw header text: where the header ends, its line endings, the code
// page of 8-bit or encoded text, and the fields themselves (stored as UTF-8).
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/CStrings.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

// CR LF to LF, lone CR removed, LF to CR LF.
void normalizeLineEnds(const char *p, uint32_t n, StringBuffer &out)
{
    // out is emptied before p is read, so p must not point into out. The result has CR LF as its
    // only line end: a, CR LF, b, CR, c, LF becomes a, CR LF, bc, CR LF.
    out.clear();
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i] == '\r')
            continue;
        if (p[i] == '\n')
            out.appendChar('\r');
        out.appendChar(p[i]);
    }
}

const char *findFrom(const char *text, const char *what) { return strstr(text, what); }

// The candidate converts to UTF-8 without a bad byte.
bool convertsFrom(int32_t cp, const StringBuffer &h, LogBase &log)
{
    EncodingConvert conv;
    DataBuffer out;
    // Failed trials are normal while candidates are probed, so the converter's messages go to a
    // null log instead of the caller's.
    LogNull quiet;
    (void)log;
    return conv.EncConvert(cp, 65001, h.getString(), h.getSize(), out, quiet) && !conv.wasLossy();
}

bool convertInPlace(StringBuffer &sb, int32_t fromCp, LogBase &log)
{
    EncodingConvert conv;
    DataBuffer out;
    // On failure sb keeps its original bytes, since it is cleared only after the conversion has
    // succeeded.
    if (!conv.EncConvert(fromCp, 65001, sb.getString(), sb.getSize(), out, log))
        return false;
    sb.clear();
    sb.appendN(out.getData(), out.getSize());
    return true;
}

// Eight bytes at a time: a header is scanned once for its high bytes.
bool allSevenBit(const char *p, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // memcpy reads the word without requiring p + i to be aligned. The mask tests the top bit
        // of all eight bytes together, so byte order does not matter.
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            return false;
    }
    // Checks the up to seven bytes left over: for n = 13 the loop above covers eight and this one
    // five.
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) & 0x80)
            return false;
    }
    return true;
}

bool isImprobableAnsi(unsigned char c)
{
    // All of these bytes lie between 0x80 and 0xBF, the range of UTF-8 continuation bytes.
    // guessFromAnsi counts them as a sign that the text is UTF-8 and not ANSI.
    return c == 0x81 || c == 0x83 || (c >= 0x85 && c <= 0x8C) || (c >= 0xA4 && c <= 0xA8) ||
           (c >= 0xAA && c <= 0xAD) || (c >= 0xAF && c <= 0xBF);
}

// The code page of the charset name that stands between the first "=?" and the next marker.
int32_t encodedWordCodePage(const StringBuffer &h, const char *marker)
{
    const char *s = h.getString();
    const char *start = strstr(s, "=?");
    if (!start)
        return 0;
    // The search starts behind the opening =? and ignores case, so one spelling of the marker
    // finds both. For =?iso-8859-2?Q? the name cut out is iso-8859-2.
    const char *end = findSubstringNoCase(start + 2, marker);
    if (!end)
        return 0;
    StringBuffer name;
    name.appendN(start + 2, uint32_t(end - start - 2));
    return CharsetNaming::getCodePage(name);
}

// Pairs a charset name to look for with its code page. The order within a table is the order of
// preference.
struct Probe {
    const char *name;
    int32_t codePage;
};

// Candidates named somewhere in the lower-cased text; the first that converts wins.
int32_t probeNamed(const StringBuffer &lowerT, const StringBuffer &h, const Probe *probes, size_t n, LogBase &log)
{
    for (size_t i = 0; i < n; ++i) {
        StringBuffer name(probes[i].name);
        // The tables hold mixed-case names such as GB2312, while the text searched is already in
        // lower case.
        name.toLowerCase();
        if (lowerT.containsSubstring(name.getString()) && convertsFrom(probes[i].codePage, h, log))
            return probes[i].codePage;
    }
    return 0;
}

// A digit after the first occurrence of prefix (lower case) picks base + digit when it lies in [lo, hi].
int32_t digitAfter(const StringBuffer &lowerH, const char *prefix, int32_t base, char lo, char hi)
{
    const StringBuffer &h = lowerH;
    int32_t at = h.indexOf(prefix);
    if (at < 0)
        return 0;
    char d = h.charAt(uint32_t(at) + uint32_t(strlen(prefix)));
    // For windows-1251 the base 1250 plus the digit 1 gives 1251. A character outside the range
    // yields 0, meaning no code page.
    return d >= lo && d <= hi ? base + (d - '0') : 0;
}

// The last resort, used when neither a charset name, the clue nor the byte patterns have settled
// the matter. The outcome depends on the ANSI code page of the running system.
int32_t guessFromAnsi(const StringBuffer &h, LogBase &log)
{
    if (log.m_verboseLogging)
        log.logInfo("No code page detected yet, check to see if header is valid ANSI...");
    int32_t ansi = int32_t(PsdkWin32::ansiCodePage());
    if (!convertsFrom(ansi, h, log)) {
        if (log.m_verboseLogging)
            log.logInfo("Not ANSI, checking some common code pages...");
        // 28591 is tried before 28592, so it wins when both convert. If neither does, 0 is
        // returned and finishField falls back to the ANSI code page.
        if (convertsFrom(28591, h, log))
            return 28591;
        return convertsFrom(28592, h, log) ? 28592 : 0;
    }
    if (log.m_verboseLogging)
        log.logInfo("All of the bytes are valid ANSI chars.");
    int32_t eightBit = 0, improbable = 0;
    for (uint32_t i = 0; i < h.getSize(); ++i) {
        unsigned char c = static_cast<unsigned char>(h.charAt(i));
        if (c >= 0x80) {
            ++eightBit;
            improbable += isImprobableAnsi(c) ? 1 : 0;
        }
    }
    if (log.m_verboseLogging) {
        log.logDataLong("num_8bit_chars", eightBit);
        log.logDataLong("num_improbable_ansi", improbable);
    }
    // The fewer high bytes there are, the fewer improbable ones it takes to decide for UTF-8. One
    // among 2 is enough and so are three among 10, but two among 8 keep the ANSI page. From four
    // on the total no longer matters.
    if ((eightBit <= 3 && improbable >= 1) || (eightBit <= 10 && improbable >= 3) || improbable >= 4) {
        if (log.m_verboseLogging)
            log.logInfo("Using utf-8 because of improbable ANSI bytes...");
        return 65001;
    }
    return ansi;
}

// Looks for 0xC2 or 0xC3, the UTF-8 lead bytes of U+0080 to U+00FF, followed by a byte with the
// high bit set. An e with acute accent, C3 A9, is enough to return true.
bool probablyUtf8(const StringBuffer &h)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(h.getString());
    uint32_t n = h.getSize();
    // Stopping one short of the end keeps s[i + 1] in range, and an empty header never enters the
    // loop.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (s[i] == 0xC3 || s[i] == 0xC2) {
            if (s[i + 1] >= 0x80)
                return true;
            ++i;
        }
    }
    return false;
}

// Goes from strong evidence to weak: a charset named in the header, one named anywhere in the
// text, the caller's clue, UTF-8 byte patterns, and finally a guess from the bytes.
int32_t detectEightBit(const StringBuffer &h, const StringBuffer &t, const StringBuffer &clue, LogBase &log)
{
    static const Probe kNamed[] = {{"GB2312", 936},       {"shift_jis", 932}, {"Windows-31J", 932},
                                   {"ks_c_5601-1987", 949}, {"windows-874", 874}, {"big5", 950},
                                   {"gbk", 936},          {"euc-kr", 51949}};
    static const Probe kIso[] = {{"iso-8859-2", 28592}, {"iso-8859-3", 28593}, {"iso-8859-4", 28594},
                                 {"iso-8859-5", 28595}, {"iso-8859-6", 28596}, {"iso-8859-7", 28597},
                                 {"iso-8859-8", 28598}, {"iso-8859-9", 28599}};
    static const Probe kWin[] = {{"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252},
                                 {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
                                 {"windows-1256", 1256}, {"windows-1257", 1257}};
    static const Probe kKoi[] = {{"koi8-r", 20866}, {"koi8-u", 21866}};
    // The names are searched ignoring ASCII case: in lower-cased copies, once.
    StringBuffer lowerH(h), lowerT(t);
    lowerH.toLowerCase();
    lowerT.toLowerCase();
    int32_t cp = 0;
    // The header is checked for one charset family only, the first in this order that it mentions.
    if (lowerH.containsSubstring("windows-125")) {
        if (log.m_verboseLogging)
            log.logInfo("Detecting windows-125* code page.");
        cp = digitAfter(lowerH, "windows-125", 1250, '0', '8');
    } else if (lowerH.containsSubstring("iso-8859-")) {
        if (log.m_verboseLogging)
            log.logInfo("Detecting iso-8859-* code page.");
        cp = digitAfter(lowerH, "iso-8859-", 28590, '1', '8');
    } else if (lowerH.containsSubstring("koi8-r")) {
        cp = 20866;
    } else if (lowerH.containsSubstring("koi8-u")) {
        cp = 21866;
    }
    // A name counts only if the header's bytes really convert from it. Otherwise it is dropped,
    // and the wider search below gets its turn.
    if (cp && !convertsFrom(cp, h, log))
        cp = 0;
    if (!cp)
        cp = probeNamed(lowerT, h, kNamed, sizeof kNamed / sizeof kNamed[0], log);
    // The family prefix is looked for first, so the whole table is skipped when none of its names
    // can occur.
    if (!cp && lowerT.containsSubstring("iso-8859-"))
        cp = probeNamed(lowerT, h, kIso, sizeof kIso / sizeof kIso[0], log);
    if (!cp && lowerT.containsSubstring("windows-125"))
        cp = probeNamed(lowerT, h, kWin, sizeof kWin / sizeof kWin[0], log);
    if (!cp && lowerT.containsSubstring("koi8-"))
        cp = probeNamed(lowerT, h, kKoi, sizeof kKoi / sizeof kKoi[0], log);
    if (cp) {
        log.logDataLong("DetectedCodePage", cp);
        return cp;
    }
    // The clue is used without a trial conversion, but only if its name resolves to a code page.
    if (!clue.isEmpty()) {
        _zdCharset cs;
        cs.setByName(clue.getString());
        if (cs.getCodePage()) {
            log.logDataLong("usingCharsetClue", cs.getCodePage());
            return cs.getCodePage();
        }
    }
    if (probablyUtf8(h)) {
        if (log.m_verboseLogging)
            log.logInfo("Probably utf-8");
        return 65001;
    }
    return guessFromAnsi(h, log);
}

} // namespace

// Sets m_codePage and may rewrite h as UTF-8. It expects m_codePage to be 0 on entry, because the
// plain 7-bit branch does not assign it.
bool MimeHeader::detectCodePage(StringBuffer &h, const StringBuffer &t, int32_t knownCodePage,
                                const StringBuffer &charsetClue, LogBase &log)
{
    bool sevenBit = false;
    bool plain = allSevenBit(h.getString(), h.getSize());
    // Encoded words are looked at first, even if the header also has raw high bytes. Their charset
    // then decides, and knownCodePage is not consulted.
    if (h.containsSubstring("?Q?") || h.containsSubstring("?q?")) {
        if (log.m_verboseLogging)
            log.logInfo("Header contains Q-encoding.");
        m_codePage = encodedWordCodePage(h, "?Q?");
        log.logDataLong("DetectedCodePageQ", m_codePage);
    } else if (h.containsSubstring("?B?") || h.containsSubstring("?b?")) {
        if (log.m_verboseLogging)
            log.logInfo("Header contains B-encoding.");
        m_codePage = encodedWordCodePage(h, "?B?");
        log.logDataLong("DetectedCodePageB", m_codePage);
    } else if (plain) {
        if (log.m_verboseLogging)
            log.logInfo("Header is entirely 7-bit with no Q or B encodings");
        sevenBit = true;
    } else {
        if (log.m_verboseLogging)
            log.logInfo("Header contains 8bit chars");
        // A code page known to the caller spares the detection; 0 stands for unknown.
        m_codePage = knownCodePage;
        if (m_codePage == 0)
            m_codePage = detectEightBit(h, t, charsetClue, log);
    }
    // ISO-2022-JP switches character sets with escape sequences made of 7-bit bytes, so the
    // high-bit scan cannot notice it. Here its escapes give it away.
    if ((sevenBit || m_codePage == 50220) &&
        (h.containsSubstring("\x1b$B") || h.containsSubstring("\x1b(B"))) {
        if (log.m_verboseLogging)
            log.logInfo("Detected raw iso-2022-jp in header.");
        // 65001 tells finishField that h holds UTF-8 by now, so the fields are not converted a
        // second time.
        m_codePage = 65001;
        convertInPlace(h, 50222, log);
    }
    if (log.m_verboseLogging)
        log.logDataLong("FinalCodePageDecision", m_codePage);
    // plain was computed before h could be rewritten, so the code page test is needed to return
    // false after the ISO-2022-JP conversion. finishField skips conversion for 65001 in either
    // case.
    return plain && m_codePage != 65001;
}

void MimeHeader::loadMimeHeaderText(const char *text, const char *endMarker, int32_t knownCodePage,
                                    const StringBuffer &charsetClue, LogBase &log)
{
    LogContextExitor ctx(log, "loadMimeHeaderText");
    // Done before the null test, so null text leaves an empty header, not the previous fields.
    clear();
    if (!text)
        return;
    if (log.m_verboseLogging) {
        log.logDataLong("alreadyKnownCodePage", knownCodePage);
        log.logDataSb("charsetClue", charsetClue);
    }
    const char *marker = endMarker ? endMarker : "\r\n\r\n";
    // t may later point into this buffer, so it has to live as long as t does.
    StringBuffer normalizedText;
    const char *t = text;
    StringBuffer h;
    // A header with bare LF line ends can be followed by a body that uses CR LF. The first LF LF
    // then comes before the terminator found, and cutting there keeps body text out of the header.
    auto endAtEarlierLfLf = [&](const char *end) {
        const char *lflf = findFrom(t, "\n\n");
        return lflf && lflf < end ? lflf : end;
    };
    // An empty marker is never searched for, since strstr would match it at once and give an empty
    // header. The other terminators are tried instead.
    if (const char *end = *marker ? findFrom(t, marker) : nullptr) {
        h.appendN(t, uint32_t(end - t));
        if (!h.isEmpty() && !h.containsSubstring("\r\n")) {
            if (log.m_verboseLogging)
                log.logInfo("No CRLF's found in header.  Converting line endings to CRLF.");
            StringBuffer n;
            normalizeLineEnds(h.getString(), h.getSize(), n);
            // The result is built in a separate buffer because normalizeLineEnds clears its output
            // before reading the input.
            h.takeSb(n);
        }
    } else if (const char *lfcrlf = findFrom(t, "\n\r\n")) {
        log.logInfo("Found LFCRLF to terminate MIME header, but not CRLFCRLF.");
        const char *e = endAtEarlierLfLf(lfcrlf);
        // The cut can fall between a CR and its LF. The CR left at the end is dropped by the
        // normalization.
        normalizeLineEnds(t, uint32_t(e - t), h);
    } else if (const char *crlfcr = findFrom(t, "\r\n\r")) {
        log.logInfo("Found CRLFCR to terminate MIME header, but not CRLFCRLF.");
        const char *e = endAtEarlierLfLf(crlfcr);
        normalizeLineEnds(t, uint32_t(e - t), h);
    } else if (const char *lflf = findFrom(t, "\n\n")) {
        log.logInfo("Found LFLF to terminate MIME header, but not CRLFCRLF.");
        normalizeLineEnds(t, uint32_t(lflf - t), h);
    } else {
        if (log.m_verboseLogging)
            log.logInfo("No end-of-header double CRLF found.");
        // Normalizing can bring out a terminator that was not there before: LF CR CR LF turns into
        // CR LF CR LF. That is why the marker is searched once more; without a hit the whole text
        // is the header.
        normalizeLineEnds(t, uint32_t(strlen(t)), normalizedText);
        t = normalizedText.getString();
        const char *end = *marker ? findFrom(t, marker) : nullptr;
        h.appendN(t, end ? uint32_t(end - t) : normalizedText.getSize());
    }
    // Detection gets the body as well, because a charset named there can identify raw high bytes
    // in the header.
    StringBuffer whole;
    whole.append(t);
    bool sevenBit = detectCodePage(h, whole, knownCodePage, charsetClue, log);
    assembleFields(h, sevenBit, log);
}

// Turns one unfolded line into a field and stores it. False means that no field could be allocated
// and stops the parsing; a line that cannot be set as a field is dropped and still returns true.
bool MimeHeader::finishField(StringBuffer &f, bool sevenBit, bool last, LogBase &log)
{
    MimeField *field = MimeField::createNew();
    if (!field) {
        log.logError(last ? "Out-of-memory for MimeField" : "Out of memory allocating MimeField.");
        return false;
    }
    // Conversion is needed only for a field with high bytes in a header that is not already UTF-8.
    if (!sevenBit && m_codePage != 65001 && !f.is7bit(0)) {
        // A byte order mark (EF BB BF) shows that this field is UTF-8 whatever code page was
        // detected, so the mark is removed and the bytes are kept.
        if (!last && f.containsSubstring("\xEF\xBB\xBF")) {
            if (log.m_verboseLogging)
                log.logInfo("Detected utf-8 BOM in header field.");
            f.replaceAll("\xEF\xBB\xBF", "");
        } else {
            if (log.m_verboseLogging) {
                log.logDataLong("detectedCodePage", m_codePage);
                log.logInfo(last ? "Converting header field to utf-8 (2)" : "Converting header field to utf-8 (1)");
            }
            convertInPlace(f, m_codePage ? m_codePage : int32_t(PsdkWin32::ansiCodePage()), log);
        }
    }
    if (log.m_verboseLogging)
        log.logDataSb(last ? "unfoldedHeaderField2" : "unfoldedHeaderField1", f);
    if (!field->mfSetContentsSb(f, m_control, log)) {
        delete field;
        return true;
    }
    // Going through replaceField lets a repeated Content-Type overwrite the earlier one in place.
    // That call works from the strings, so the temporary field is deleted here.
    if (!last && field->nameEquals("content-type")) {
        replaceField(field->m_mfName.getString(), field->m_value.getString(), log);
        delete field;
        return true;
    }
    appendField(field);
    return true;
}

void MimeHeader::assembleFields(const StringBuffer &h, bool sevenBit, LogBase &log)
{
    const char *p = h.getString();
    const char *end = p + h.getSize();
    StringBuffer f;
    // p may equal end, which gives one last empty line when the text closes with a line break.
    // That line completes the pending field with last false.
    while (p <= end) {
        const char *e = p + strcspn(p, "\r\n");
        uint32_t len = uint32_t(e - p);
        // Skips mbox separator lines. The fifth character must be a space, so a From: field is not
        // affected.
        if (!(len >= 5 && memcmp(p, "From ", 5) == 0)) {
            if (log.m_verboseLogging) {
                StringBuffer line;
                line.appendN(p, len);
                log.logDataSb("MimeHeader_rawLine", line);
            }
            // A line starting with a space or tab continues the field before it. The line break is
            // dropped and the white space kept: Subject: a, then a line holding a space and b,
            // gives Subject: a b.
            if (len && (*p == ' ' || *p == '\t')) {
                f.appendN(p, len);
            } else {
                // A field is complete only when the next one starts, so f is handed over here, one
                // line late. An empty f means there is nothing to finish yet.
                if (!f.isEmpty() && !finishField(f, sevenBit, false, log)) {
                    // Emptying f before leaving keeps the call after the loop from trying to
                    // allocate again.
                    f.weakClear();
                    break;
                }
                f.weakClear();
                f.appendN(p, len);
            }
        }
        if (e >= end)
            break;
        // CR LF counts as one line end, and a lone CR or LF as one too.
        p = e + ((e[0] == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1);
    }
    // Stores the field still pending when the text ends without a line break.
    if (!f.isEmpty())
        finishField(f, sevenBit, true, log);
}
