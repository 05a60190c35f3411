/*
 * Writes and reads uuencoded text: a header line with mode and name, then lines whose first
 * character gives their byte count and whose other characters carry six bits each. Decoding
 * normally finds a header with skipToBegin and checks it with readMode and nameOfHeader;
 * decodeLines then feeds groups of four characters to decodeGroup, which batches bytes in a
 * staging area. uuDecodeAll first lists the candidate headers and tries decodeOneFile at each. The
 * decoders append to their output and work on NUL-terminated text.
 */
#include "text/Uu.h"

#include <cstring>
#include <strings.h>

#include "core/containers/ExtIntArray.h"

namespace {

// Blank and grave accent both give 0 (96 - 32 = 64, masked to 0), so either spelling of zero
// decodes; "M" gives 45.
unsigned sixBits(unsigned char c) { return (c - 32u) & 63u; }

const char *trimSpan(const char *s, size_t &n)
{
    while (n && (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')) {
        ++s;
        --n;
    }
    while (n && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n'))
        --n;
    return s;
}

// The octal mode after "begin"; false when no octal digit follows.
bool readMode(const char *line, uint32_t &mode)
{
    const char *p = line + 5;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '7')
        return false;
    mode = 0;
    for (; *p >= '0' && *p <= '7'; ++p)
        mode = mode * 8 + static_cast<uint32_t>(*p - '0');
    return true;
}

void appendOctal(uint32_t v, StringBuffer &out)
{
    // A 32-bit value has at most 11 octal digits. They come out lowest first and are appended in
    // reverse; the do loop makes 0 come out as "0".
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + (v & 7));
        v >>= 3;
    } while (v);
    while (n)
        out.appendChar(digits[--n]);
}

} // namespace

// Every CR is dropped, not just one before the LF. A last line without LF returns a pointer to the
// NUL rather than null, so it is still processed and the next call ends the loop.
const char *Uu::readLine(const char *p, StringBuffer &line)
{
    line.weakClear();
    if (!p || !*p)
        return nullptr;
    const char *lf = std::strchr(p, '\n');
    const char *end = lf ? lf : p + std::strlen(p);
    for (const char *c = p; c < end; ++c)
        if (*c != '\r')
            line.appendChar(*c);
    return lf ? lf + 1 : end;
}

const char *Uu::skipToBegin(const char *p, StringBuffer &line)
{
    while ((p = readLine(p, line)) != nullptr)
        if (strncasecmp(line.getString(), "begin ", 6) == 0)
            return p;
    return nullptr;
}

// Appends without clearing name, so callers clear it first. A blank after the mode with nothing
// behind it gives true and an empty name.
bool Uu::nameOfHeader(const char *line, StringBuffer &name)
{
    // The mode ends at the first blank or tab, whichever comes first, so a
    // name holding blanks after a tab stays whole.
    auto separator = [](const char *from) {
        const char *sep = from + std::strcspn(from, " \t");
        return *sep ? sep : nullptr;
    };
    auto skipBlanks = [](const char *p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        return p;
    };
    const char *afterBegin = separator(line + 5); // the line begins "begin "
    if (!afterBegin)
        return false;
    const char *mode = skipBlanks(afterBegin);
    const char *afterMode = separator(mode);
    if (!afterMode)
        return false;
    const char *start = skipBlanks(afterMode);
    size_t n = std::strcspn(start, "\r\n");
    name.appendN(start, static_cast<uint32_t>(n));
    return true;
}

// due must be at least 1, as the first byte is written unconditionally. "0V%T" has the values 16,
// 54, 5, 52 and gives 67, 97, 116, which is "Cat"; with due 2 the last byte is left out.
void Uu::decodeGroup(const unsigned char *c, int due, unsigned char *staging, uint32_t &fill, DataBuffer &out)
{
    const unsigned c0 = sixBits(c[0]), c1 = sixBits(c[1]), c2 = sixBits(c[2]), c3 = sixBits(c[3]);
    staging[fill++] = static_cast<unsigned char>(c0 << 2 | c1 >> 4);
    if (due > 1)
        staging[fill++] = static_cast<unsigned char>(c1 << 4 | c2 >> 2);
    if (due > 2)
        staging[fill++] = static_cast<unsigned char>(c2 << 6 | c3);
    if (fill > 195) {
        out.append(staging, fill);
        fill = 0;
    }
}

void Uu::decodeLines(const char *p, DataBuffer &out)
{
    unsigned char staging[200];
    uint32_t fill = 0;
    StringBuffer line;
    while ((p = readLine(p, line)) != nullptr) {
        const auto *l = reinterpret_cast<const unsigned char *>(line.getString());
        const uint32_t len = line.getSize();
        if (len == 0)
            break;
        int due = static_cast<int>(sixBits(l[0]));
        // "e" would read as a length of 5, so "end" has to be recognised before the line is taken
        // as data.
        if (due == 0 || std::strncmp(line.getString(), "end", 3) == 0)
            break;
        // The length character decides how many groups are read, not the line's size: 45 bytes
        // take 15 groups, and characters beyond them are ignored.
        for (uint32_t i = 1; due > 0; i += 4, due -= 3) {
            // Characters the line lacks count as zero bits.
            unsigned char group[4];
            for (uint32_t k = 0; k < 4; ++k)
                group[k] = i + k < len ? l[i + k] : static_cast<unsigned char>(' ');
            decodeGroup(group, due, staging, fill, out);
        }
    }
    out.append(staging, fill);
}

// Matches in the middle of a line count too; decodeOneFile later rejects those without a mode and
// a separator after it.
int Uu::findBeginLines(const char *text, ExtIntArray &offsets)
{
    int count = 0;
    for (const char *at = text ? std::strstr(text, "begin ") : nullptr; at; at = std::strstr(at + 6, "begin ")) {
        if (!offsets.append(static_cast<int32_t>(at - text)))
            break;
        ++count;
    }
    return count;
}

void Uu::uuEncode(const DataBuffer &data, const char *mode, const char *name, StringBuffer &out)
{
    const uint32_t n = data.getSize();
    if (n == 0)
        return;
    size_t modeLen = mode ? std::strlen(mode) : 0, nameLen = name ? std::strlen(name) : 0;
    const char *m = mode ? trimSpan(mode, modeLen) : "";
    const char *f = name ? trimSpan(name, nameLen) : "";
    out.append("begin ");
    if (modeLen)
        out.appendN(m, static_cast<uint32_t>(modeLen));
    else
        out.append("644");
    out.appendChar(' ');
    if (nameLen)
        out.appendN(f, static_cast<uint32_t>(nameLen));
    else
        out.append("file.dat");
    out.append("\r\n");
    const unsigned char *p = data.getData();
    // A full line holds 45 bytes: 1 length character, 60 for the groups and CR LF make 63, within
    // the 64 of line.
    for (uint32_t at = 0; at < n; at += 45) {
        const uint32_t chunk = n - at < 45 ? n - at : 45;
        // The zero fill supplies the missing bytes when the last group is short; the length
        // character tells the decoder how many are real.
        unsigned char area[49] = {};
        std::memcpy(area, p + at, chunk);
        char line[64];
        uint32_t k = 0;
        line[k++] = static_cast<char>(chunk + 32);
        for (uint32_t i = 0; i < chunk; i += 3) {
            const unsigned v[4] = {static_cast<unsigned>(area[i] >> 2),
                                   static_cast<unsigned>(((area[i] << 4) | (area[i + 1] >> 4)) & 63),
                                   static_cast<unsigned>(((area[i + 1] << 2) | (area[i + 2] >> 6)) & 63),
                                   static_cast<unsigned>(area[i + 2] & 63)};
            for (int j = 0; j < 4; ++j)
                line[k++] = (j > 0 && v[j] == 0) ? '`' : static_cast<char>(v[j] + 32);
        }
        line[k++] = '\r';
        line[k++] = '\n';
        out.appendN(line, k);
    }
    out.append("`\r\nend\r\n");
}

bool Uu::decodeOneFile(const char *text, DataBuffer &out, StringBuffer &mode, StringBuffer &name, LogBase &)
{
    mode.weakClear();
    name.weakClear();
    StringBuffer header;
    const char *data = skipToBegin(text, header);
    uint32_t value = 0;
    if (!data || !readMode(header.getString(), value))
        return false;
    appendOctal(value, mode);
    if (!nameOfHeader(header.getString(), name))
        return false;
    // Comes last, so a rejected header leaves out untouched.
    decodeLines(data, out);
    return true;
}

bool Uu::uuDecode(const char *text, bool header, DataBuffer &out, LogBase &)
{
    m_fileName.weakClear();
    if (!text)
        return false;
    // Without a header the text is taken as data lines from its first character, so a leading
    // "begin " turns header handling on.
    if (!header && strncasecmp(text, "begin ", 6) == 0)
        header = true;
    const char *data = text;
    if (header) {
        StringBuffer line;
        data = skipToBegin(text, line);
        uint32_t value = 0;
        if (!data || !readMode(line.getString(), value))
            return false;
        // "begin %o %s": a name must follow the mode.
        const char *p = line.getString() + 5;
        while (*p == ' ' || *p == '\t')
            ++p;
        while (*p >= '0' && *p <= '7')
            ++p;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return false;
        // A line such as "begin 644x" gets this far but has no blank after the mode; its data is
        // still decoded, with an empty file name.
        if (!nameOfHeader(line.getString(), m_fileName))
            m_fileName.weakClear();
    }
    decodeLines(data, out);
    return true;
}

bool Uu::uuDecodeSb(const StringBuffer &text, DataBuffer &out, LogBase &log)
{
    return uuDecode(text.getString(), true, out, log);
}

int Uu::decodeAllFromText(const char *text, ExtPtrArray &buffers, ExtPtrArray &names, LogBase &log)
{
    ExtIntArray offsets;
    const int found = findBeginLines(text, offsets);
    int count = 0;
    for (int k = 0; k < found; ++k) {
        const char *at = text + offsets.elementAt(k);
        DataBuffer *db = DataBuffer::createNew();
        StringBuffer *name = StringBuffer::createNew();
        if (!db || !name) {
            ZandrelObject::deleteObject(db);
            ZandrelObject::deleteObject(name);
            break;
        }
        StringBuffer mode;
        // On success the list takes over db; a candidate that fails is dropped and the loop goes
        // on with the next offset.
        if (!decodeOneFile(at, *db, mode, *name, log) || !buffers.appendPtr(db)) {
            ZandrelObject::deleteObject(db);
            ZandrelObject::deleteObject(name);
            continue;
        }
        if (!names.appendPtr(name))
            ZandrelObject::deleteObject(name);
        ++count;
    }
    return count;
}

int Uu::uuDecodeAll(const DataBuffer &text, ExtPtrArray &buffers, ExtPtrArray &names, LogBase &log)
{
    // The copy exists to add the NUL that the string searches need; a zero byte within the data
    // ends the search there.
    DataBuffer copy;
    if (!copy.append(text.getData(), text.getSize()) || !copy.appendChar(0))
        return 0;
    return decodeAllFromText(reinterpret_cast<const char *>(copy.getData()), buffers, names, log);
}
