// The binary-to-text encoding selector: one encoding, chosen by mode number
// or name, that turns bytes into text and text into bytes.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class _clsEncode {
public:
    enum : int32_t {
        kBase64 = 1, kQp = 2, kHex = 3, kUrl = 4, kAnsi = 6, kBase32 = 7, kUu = 8, kModBase64 = 10,
        kUrlRfc1738 = 11, kUrlRfc2396 = 12, kUrlRfc3986 = 13, kUrlOauth = 14, kQ = 15, kB = 16, kBase58 = 17,
        kFingerprint = 18, kDecimal = 19, kBase64Url = 20, kEda = 21, kJson = 22, kDecList = 23, kBase64Mime = 24,
    };

    _clsEncode();
    virtual ~_clsEncode() = default;

    // The name of an encoding mode ("base64" for unnamed modes); never null.
    static const char *encodingModeName(int mode);
    // 0 when unknown; 1 for null.
    static int encodingModeFromName(const char *name);

    int32_t getEncodingMode() const { return m_encodingMode; }
    void setEncodingMode(int32_t mode) { m_encodingMode = mode; }
    void getEncodingModeName(XString &out) const { out.setFromUtf8(encodingModeName(m_encodingMode)); }
    void logEncodingMode(LogBase &log) const { log.logData("EncodingMode", encodingModeName(m_encodingMode)); }
    bool setEncodingModeByName(XString &name);

    void getUuFileMode(StringBuffer &out) const { out.setSb(m_uuFileMode); }
    void getUuFileMode(XString &out) const { out.setFromUtf8(m_uuFileMode.getString()); }
    void setUuFileMode(const StringBuffer &mode) { m_uuFileMode.setSb(mode); }
    void setUuFileMode(XString &mode) { m_uuFileMode.setString(mode.getUtf8()); }
    void getUuFileName(XString &out) const { out.copyFromX(m_uuFileName); }
    void setUuFileName(const XString &name) { m_uuFileName.copyFromX(name); }
    void getCharset(XString &out) const { out.copyFromX(m_charset); }
    void setCharset(const XString &name) { m_charset.copyFromX(name); }

    // Encodes in the current mode into out's UTF-8 form (cleared first unless appending).
    bool encodeBinary(const DataBuffer &bytes, XString &out, bool append, LogBase &log);
    // Decodes in the current mode (out cleared first unless appending).
    bool decodeString(XString &text, DataBuffer &out, bool append, LogBase &log);
    static bool decodeByMode(int32_t mode, const StringBuffer &text, DataBuffer &out, bool append, LogBase &log);
    // Forms of decodeByMode that callers by id use.
    static bool decodeToDbById(int32_t mode, const StringBuffer &text, DataBuffer &out, bool append, LogBase &log)
    {
        return decodeByMode(mode, text, out, append, log);
    }
    static int encodingIdFromName(const char *name) { return encodingModeFromName(name); }
    // The text converted to bytes in the charset, then encoded.
    bool encodeString(XString &text, XString &charset, bool append, XString &out, LogBase &log);
    // Decoded, then the bytes read as text in the charset.
    bool decodeToString(XString &encoded, XString &charset, bool append, XString &out, LogBase &log);

private:
    bool encodeToSb(const unsigned char *p, uint32_t n, StringBuffer &out, LogBase &log);

    int32_t m_encodingMode = kBase64;
    StringBuffer m_uuFileMode;
    XString m_uuFileName;
    XString m_charset;
};
