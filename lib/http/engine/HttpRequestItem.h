// One parameter or upload part of a request: a name, bytes (or a local file
// read when the body is produced), a content type and extra part fields.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "http/mime/MimeHeader.h"

class ClsXml;
class LogBase;
class _zdIoParams;
class _zdOutput;

class HttpRequestItem : public ZandrelObject {
public:
    HttpRequestItem() = default;
    // Copies everything but the extra part fields.
    HttpRequestItem(const HttpRequestItem &other);
    HttpRequestItem &operator=(const HttpRequestItem &) = delete;
    ~HttpRequestItem() override = default;
    static HttpRequestItem *create();

    bool loadFileData(LogBase &log);
    // The text of a text item in the charset (empty or "ansi": the ANSI code page).
    bool loadTextForCharset(const char *charset, StringBuffer &out, LogBase &log);
    uint64_t getSize(LogBase &log, bool &ok);
    bool sendDataToOutput(_zdOutput &out, LogBase &log, _zdIoParams &params, uint64_t &count);
    void requestItem(LogBase &log);
    void toXml(ClsXml &xml);
    void loadFromXml(ClsXml &xml);
    // The decoded text of a quoted-printable child element; false when it is missing.
    static bool readQpChild(ClsXml &xml, const char *tag, StringBuffer &out);

    DataBuffer data;
    XString name;
    StringBuffer contentType;
    uint8_t stream = 0;
    XString filename;
    MimeHeader subHeader;
    uint8_t strUtf8 = 0;
};
