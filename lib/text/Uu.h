// The uuencode text format: "begin <mode> <name>", data lines led by a
// length character, a grave-accent line and "end".
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"

class ExtIntArray;

class Uu {
public:
    virtual ~Uu() = default;

    // Nothing at all for empty data; an empty mode is "644", an empty name "file.dat".
    void uuEncode(const DataBuffer &data, const char *mode, const char *name, StringBuffer &out);
    // Decodes the first file at or after text (appended to out).
    bool decodeOneFile(const char *text, DataBuffer &out, StringBuffer &mode, StringBuffer &name, LogBase &log);
    bool uuDecode(const char *text, bool header, DataBuffer &out, LogBase &log);
    bool uuDecodeSb(const StringBuffer &text, DataBuffer &out, LogBase &log);
    // Every file of the text; the lists receive new DataBuffers and StringBuffers.
    int uuDecodeAll(const DataBuffer &text, ExtPtrArray &buffers, ExtPtrArray &names, LogBase &log);
    int decodeAllFromText(const char *text, ExtPtrArray &buffers, ExtPtrArray &names, LogBase &log);
    const char *getFilename() const { return m_fileName.getString(); }

    // The line at p without CR and LF; the next line, or null at the end.
    static const char *readLine(const char *p, StringBuffer &line);
    // Reads lines up to one that begins "begin " (any case); the text after it, or null.
    static const char *skipToBegin(const char *p, StringBuffer &line);

private:
    // The name of a header line: after the mode, up to the line end; false when a separator is missing.
    static bool nameOfHeader(const char *line, StringBuffer &name);
    static void decodeLines(const char *p, DataBuffer &out);
    // Offsets of every "begin " (case-sensitive, anywhere); their count.
    static int findBeginLines(const char *text, ExtIntArray &offsets);
    // One group of four characters, due bytes still owed by the line, into
    // the 200-byte staging area (appended to out when it holds more than 195).
    static void decodeGroup(const unsigned char *c, int due, unsigned char *staging, uint32_t &fill,
                            DataBuffer &out);

    StringBuffer m_fileName;
};
