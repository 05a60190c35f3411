// One header field: a name and a UTF-8 value, with the rules that decide how
// it is written back out (folding, RFC 2047 encoded words, and whether the
// value is plain text, an attribute list or an address list). Every
// operation does nothing on an object whose validity tag is wrong.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class ClsXml;
class LogBase;
class MimeControl;
class _zdCharset;

class MimeField : public ZandrelObject {
public:
    static constexpr uint32_t kValidTag = 0x34AB8702;
    enum Kind : uint8_t { kUnstructured = 1, kAttributeList = 2, kAddressList = 3 };

    MimeField() = default;
    ~MimeField() override;
    static MimeField *createNew();
    MimeField *clone() const;
    bool isValid() const { return m_tag == kValidTag; }

    // Fills the field from one unfolded header line; false without a colon.
    bool mfSetContentsSb(const StringBuffer &line, MimeControl &control, LogBase &log);
    void mfSetContents(const char *name, const char *value, MimeControl &control, LogBase &log);
    void setMfPostProcess(MimeControl &control, LogBase &log);
    // Joins the RFC 2231 pieces name*0, name*1, ... into one quoted parameter.
    void combineStarQB(const char *attributeName, LogBase &log);

    // out is emptied, then gets the name, ": " and the value written in the charset.
    void emitMfEncoded(StringBuffer &out, _zdCharset &charset, MimeControl &control, LogBase &log);
    void emitMfEncodedValue(StringBuffer &out, _zdCharset &charset, MimeControl &control, LogBase &log);
    void emitMfData(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                    MimeControl &control, LogBase &log);
    void emitMfText(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                    MimeControl &control, LogBase &log);
    void emitMfAttributes(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                          MimeControl &control, LogBase &log);
    void emitMfAddressList(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                           MimeControl &control, LogBase &log);
    void foldAppend(StringBuffer &out, const char *bytes, uint32_t length, LogBase &log);

    bool mimeFieldToXml(ClsXml &parent, _zdCharset &charset, MimeControl &control, LogBase &log);
    bool attributesToXml(ClsXml &element, LogBase &log);

    bool nameEquals(const char *text) const;
    uint32_t getEmittedSize() const { return m_mfName.getSize() + m_value.getSize() + 4; }
    void logValue(LogBase &log) const;
    void logNameValue(LogBase &log) const;

    uint32_t m_tag = kValidTag;
    uint8_t m_allowFolding = 1;
    uint8_t m_allowEncoding = 1;
    uint8_t m_fieldKind = kUnstructured;
    StringBuffer m_mfName;
    StringBuffer m_value;
};
