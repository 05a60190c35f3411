// Converter of text bytes between Windows code pages and the Unicode forms.
// Every conversion pivots through UTF-16 in the machine's byte order and
// uses the library's own code-page tables; results are appended to the
// caller's DataBuffer and success is reported as a flag.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"

class DataBuffer;

class EncodingConvert {
public:
    EncodingConvert();
    virtual ~EncodingConvert();

    // Appends the bytes converted from one code page to the other. A code page
    // of 0 takes the other side's; equal pages copy the bytes unchanged; pages
    // 1 to 99 are refused. A leading byte-order mark of a Unicode source selects
    // its byte order and is not copied. Characters the target cannot hold are
    // left out: the result is then false when the target is a code page, true
    // when it is UTF-16 or UTF-8 (wasLossy() tells either way).
    bool EncConvert(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                    uint32_t length, DataBuffer &out, LogBase &log);
    bool EncConvert(int32_t fromCodePage, int32_t toCodePage, const char *bytes, uint32_t length,
                    DataBuffer &out, LogBase &log)
    {
        return EncConvert(fromCodePage, toCodePage, reinterpret_cast<const unsigned char *>(bytes),
                          length, out, log);
    }

    // Appends the target's byte-order mark (EF BB BF for 65001, FE FF for 1201,
    // FF FE for 1200, none otherwise; a target of 0 means the source), then converts.
    bool convertWithBom(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                        uint32_t length, DataBuffer &out, LogBase &log);

    // Source or target named by charset name; false for an unknown name.
    bool convertFromCharsetName(const StringBuffer &fromName, int32_t toCodePage,
                                const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                LogBase &log);
    bool convertFromCharsetName(const char *fromName, int32_t toCodePage, const unsigned char *bytes,
                                uint32_t length, DataBuffer &out, LogBase &log);
    bool convertToCharsetName(int32_t fromCodePage, const StringBuffer &toName,
                              const unsigned char *bytes, uint32_t length, DataBuffer &out,
                              LogBase &log);
    bool convertToCharsetName(int32_t fromCodePage, const char *toName, const unsigned char *bytes,
                              uint32_t length, DataBuffer &out, LogBase &log);
    bool convertToCharsetNameWithBom(int32_t fromCodePage, const char *toName,
                                     const unsigned char *bytes, uint32_t length, DataBuffer &out,
                                     LogBase &log);
    bool convertCharsetNames(const char *fromName, const char *toName, const unsigned char *bytes,
                             uint32_t length, DataBuffer &out, LogBase &log);

    // EncConvert with the process's ANSI or OEM code page on the named side.
    bool ansiToCodePage(int32_t toCodePage, const unsigned char *bytes, uint32_t length,
                        DataBuffer &out, LogBase &log);
    bool codePageToAnsi(int32_t fromCodePage, const unsigned char *bytes, uint32_t length,
                        DataBuffer &out, LogBase &log);
    bool oemToCodePage(int32_t toCodePage, const unsigned char *bytes, uint32_t length,
                       DataBuffer &out, LogBase &log);
    bool codePageToOem(int32_t fromCodePage, const unsigned char *bytes, uint32_t length,
                       DataBuffer &out, LogBase &log);

    // What stands in for a character that cannot be converted (0: nothing).
    void setErrorAction(int32_t action) { m_errorAction = action; }
    void setErrorCodePage(int32_t codePage) { m_errorCodePage = codePage; }
    // Substitute bytes of error action 1; keeps at most 100.
    void setErrorBytes(const unsigned char *bytes, uint32_t n);

    // Off: UTF-16 to UTF-8 writes each surrogate of a pair as its own 3-byte sequence.
    void setCombineSurrogates(bool on) { m_combineSurrogates = on; }
    bool getCombineSurrogates() const { return m_combineSurrogates; }
    // On: UTF-16 to UTF-8 keeps U+0000 units, and UTF-8 to UTF-16 reads the 3-byte
    // sequence of an unpaired surrogate back as that unit, so that a text held in
    // both forms has the same units in each.
    void setKeepEveryUnit(bool on) { m_keepEveryUnit = on; }

    // Whether any character was dropped or replaced since the flag was last cleared.
    bool wasLossy() const { return m_lossy; }
    void clearLossy() { m_lossy = false; }

    // The routines every conversion pivots through (UTF-16 is little-endian).
    bool convertToUnicodeHC(int32_t codePage, const unsigned char *bytes, uint32_t length,
                            DataBuffer &out, LogBase &log);
    bool convertFromUnicodeHC(int32_t codePage, const unsigned char *utf16, uint32_t numBytes,
                              DataBuffer &out, LogBase &log);
    bool convertFromUnicode(const unsigned char *utf16, uint32_t numBytes, DataBuffer &out,
                            LogBase &log);
    bool cv_utf8_to_utf16(const unsigned char *utf8, uint32_t length, DataBuffer &out, LogBase &log);

private:
    bool convert_a(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                   uint32_t length, DataBuffer &out, LogBase &log);
    bool convertToTarget(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                         uint32_t length, DataBuffer &out, LogBase &log);
    bool convertPivot(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                      uint32_t length, DataBuffer &out, LogBase &log);
    bool convertToUnicodeByLookup(const class UnicodeLookup &lookup, const unsigned char *bytes,
                                  uint32_t length, DataBuffer &out, LogBase &log);
    bool convertToUnicodeHCVar(const class HashConvert *table, int32_t codePage,
                               const unsigned char *bytes, uint32_t length, DataBuffer &out,
                               LogBase &log);
    bool convertFromUnicodeHCVar(const class HashConvert *table, const unsigned char *utf16,
                                 uint32_t numBytes, DataBuffer &out, LogBase &log);

    // What stands in for a character that cannot be converted, by the error
    // action; appended to sub. Bad source bytes (a byte, a pair or a UTF-8
    // sequence of the page sourcePage) go to UTF-16, a unit goes to a code page.
    void substituteSource(const unsigned char *bytes, uint32_t n, bool pair, int32_t sourcePage,
                          DataBuffer &sub, LogBase &log);
    void substituteUnit(uint16_t unit, DataBuffer &sub, LogBase &log);
    // A bad source byte or pair: marks the conversion lossy and appends what
    // the error action puts in its place.
    void badSource(const unsigned char *bytes, uint32_t n, bool pair, int32_t sourcePage, DataBuffer &out,
                   LogBase &log);
    // A conversion started by an error action: action 0, settings restored after.
    void nestedConvert(int32_t fromCodePage, int32_t toCodePage, const unsigned char *bytes,
                       uint32_t length, DataBuffer &out, LogBase &log);
    // In a second leg: the length of a pass-through escape at p (0 when none)
    // and the bytes it carries.
    static uint32_t passThrough(const unsigned char *p, uint32_t left, const unsigned char *&carried,
                                uint32_t &carriedLen);

    bool m_combineSurrogates = true;
    bool m_keepEveryUnit = false;
    int32_t m_errorAction = 0;
    int32_t m_errorCodePage = 0;
    int32_t m_errorBytesLength = 0;
    unsigned char m_errorBytes[100] = {};
    int32_t m_fromCodePage = 0;
    int32_t m_toCodePage = 0;
    bool m_inFirstLeg = false;
    bool m_inSecondLeg = false;
    bool m_lossy = false;
};
