// The ordered list of header fields every header of the HTTP engine is kept
// in: parsing raw header text (end of header, line endings, unfolding, code
// page detection), look-ups by name, editing, and writing back out as HTTP
// lines, MIME text or XML. Names compare ASCII case-insensitively as whole
// names; a null or empty name matches nothing. The header owns its fields.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "http/mime/MimeControl.h"

class ClsXml;
class LogBase;
class MimeField;
class _zdCharset;

class MimeHeader : public ZandrelObject {
public:
    MimeHeader();
    ~MimeHeader() override;
    MimeHeader(const MimeHeader &) = delete;
    MimeHeader &operator=(const MimeHeader &) = delete;

    // --- Parsing ---
    // Replaces the fields with those of the text; a null marker means CR LF CR LF.
    void loadMimeHeaderText(const char *text, const char *endMarker, int32_t knownCodePage,
                            const StringBuffer &charsetClue, LogBase &log);

    // --- Look-ups; "append" adds to what out holds ---
    int32_t getNumFields() const { return m_fields.getSize(); }
    MimeField *getFieldAt(int32_t index) const;
    bool getFieldNameAt(int32_t index, StringBuffer &out) const;
    bool getFieldValueAt(int32_t index, StringBuffer &out) const;
    bool getFieldValue(const char *name, StringBuffer &out, LogBase &log) const;
    bool getFieldValueN(const char *name, uint32_t nameLength, StringBuffer &out) const;
    bool getFieldValueBeginningWith(const char *name, const char *prefix, StringBuffer &out) const;
    bool hasField(const char *name) const;
    bool hasFieldWithValue(const char *name, const char *value) const;
    bool hasFieldMatching(const char *name, const char *pattern, bool caseInsensitive) const;
    // One parameter of a structured value such as the boundary of Content-Type.
    bool getFieldAttribute(const char *fieldName, const char *attrName, StringBuffer &out, LogBase &log) const;
    int32_t getCodePage() const { return m_codePage; }

    // --- Editing ---
    void replaceField(const char *name, const char *value, LogBase &log);
    void addOrReplaceField(const char *name, const char *value, bool prepend, bool keepEmpty, LogBase &log);
    void addField(const char *name, const char *value, bool prepend, LogBase &log);
    void appendNewField(const char *name, const char *value, LogBase &log);
    void appendField(MimeField *field);
    void prependField(MimeField *field);
    void removeField(const char *name, bool all);
    void removeFieldAt(int32_t index);
    MimeField *findFieldDropDuplicates(const char *name);
    void moveFieldToEnd(const char *name);
    void replaceWithField(const MimeField &field, LogBase &log);
    void collapseMultiple(const char *name, LogBase &log);
    void removeEmptyFields();
    void keepContentFieldsOnly();
    void replaceInValues(const char *find, const char *replacement, LogBase &log);
    void setFieldsAllowEncoding(bool flag);
    void clear();

    // --- Copying ---
    void copyFrom(const MimeHeader &other);
    void addNonContentFieldsFrom(const MimeHeader &other, LogBase &log);
    void replaceFieldsFrom(const MimeHeader &other, LogBase &log);

    // The Content-Type boundary, adding a new one to a multipart type that has none.
    bool getAddBoundary(StringBuffer &out, LogBase &log);

    // --- Output ---
    void getMimeHeaderHttp(StringBuffer &out, _zdCharset &charset, bool skipContentType, bool skipContentLength,
                           bool skipExpect, bool skipTransferEncoding, bool skipContentEncoding,
                           bool skipContentTransferEncoding, LogBase &log);
    void getMimeHeader(StringBuffer &out, const char *excludedPrefix, _zdCharset &charset, bool contentFieldsOnly,
                       LogBase &log);
    bool mimeHeaderToXml(ClsXml &parent, _zdCharset &charset, ExtPtrArray *bcc, LogBase &log);
    void logFields(LogBase &log) const;
    uint32_t getEmittedSize() const;
    uint32_t getRoughSize() const { return uint32_t(m_fields.getSize()) * 60; }

    int32_t m_codePage = 0;
    ExtPtrArray m_fields;
    uint8_t m_allowFieldFolding = 1;
    MimeControl m_control;

private:
    int32_t indexOfField(const char *name, int32_t from) const;
    int32_t chooseCodePage(const _zdCharset &charset) const;
    // True when the header text is entirely 7-bit.
    bool detectCodePage(StringBuffer &h, const StringBuffer &t, int32_t knownCodePage,
                        const StringBuffer &charsetClue, LogBase &log);
    void assembleFields(const StringBuffer &h, bool sevenBit, LogBase &log);
    bool finishField(StringBuffer &f, bool sevenBit, bool last, LogBase &log);
};
