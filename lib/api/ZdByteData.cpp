#include "api/ZdByteData.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "api/ZdString.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "os/fs/FileSys.h"

namespace {

void lowerAscii(zandrel::StringBuffer &sb)
{
    for (char *p = const_cast<char *>(sb.getString()); *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
}

// A wchar_t argument as UTF-8 text.
struct WideArg {
    explicit WideArg(const wchar_t *text) { x.setFromUnicode(text ? text : L""); }
    const char *utf8() { return x.getUtf8(); }
    const char *ansi() { return x.getAnsi(); }
    XString x;
};

} // namespace

ZdByteData::ZdByteData() : m_data(DataBuffer::createNew()) {}

ZdByteData::ZdByteData(const ZdByteData &other) : ZdByteData()
{
    if (m_data && other.m_data)
        m_data->copyFrom(*other.m_data);
}

ZdByteData &ZdByteData::operator=(const ZdByteData &other)
{
    if (this != &other && ensureData()) {
        if (other.m_data)
            m_data->copyFrom(*other.m_data);
        else
            m_data->clearData();
    }
    return *this;
}

ZdByteData::~ZdByteData()
{
    delete m_data;
    m_data = nullptr;
    delete m_scratch;
    m_scratch = nullptr;
}

ZdByteData *ZdByteData::createNew() { return new (std::nothrow) ZdByteData(); }

void ZdByteData::takeImpl(DataBuffer *buffer)
{
    if (!buffer || buffer == m_data)
        return;
    delete m_data;
    m_data = buffer;
}

DataBuffer *ZdByteData::ensureData()
{
    if (!m_data)
        m_data = DataBuffer::createNew();
    return m_data;
}

DataBuffer *ZdByteData::scratch()
{
    if (!m_scratch)
        m_scratch = DataBuffer::createNew();
    if (m_scratch)
        m_scratch->clearData();
    return m_scratch;
}

const char *ZdByteData::scratchText(const char *text, uint32_t n)
{
    DataBuffer *s = scratch();
    if (!s || !s->append(text, n) || !s->appendChar(0))
        return nullptr;
    return reinterpret_cast<const char *>(s->getData());
}

// --- Size and raw access ---

uint32_t ZdByteData::getSize() const { return m_data ? m_data->getSize() : 0; }
const unsigned char *ZdByteData::getData() { return m_data ? m_data->getDataNonNull() : nullptr; }
unsigned char *ZdByteData::releaseData() { return m_data ? m_data->detachData() : nullptr; }
const unsigned char *ZdByteData::getBytePtrAt(uint32_t index) { return m_data ? m_data->getDataAt(index) : nullptr; }

void ZdByteData::clear()
{
    if (m_data)
        m_data->clearData();
}

void ZdByteData::shorten(uint32_t n)
{
    if (m_data)
        m_data->shorten(n);
}

void ZdByteData::removeChunk(uint32_t index, uint32_t n)
{
    if (m_data && n && index < m_data->getSize())
        m_data->removeChunk(static_cast<int32_t>(index), static_cast<int32_t>(m_data->clampCount(index, n)));
}

bool ZdByteData::ensureBuffer(uint32_t n) { return ensureData() && m_data->ensureBuffer(n); }
bool ZdByteData::borrowData(const unsigned char *bytes, uint32_t n) { return ensureData() && m_data->borrowData(bytes, n); }

// --- Values ---

char ZdByteData::getChar(uint32_t index) { return static_cast<char>(getByte(index)); }
unsigned char ZdByteData::getByte(uint32_t index) { return m_data ? m_data->byteAt(index) : 0; }

uint32_t ZdByteData::getUInt(uint32_t index)
{
    uint32_t v = 0;
    return m_data && m_data->readUint32(index, true, v) ? v : 0;
}

int32_t ZdByteData::getInt(uint32_t index) { return static_cast<int32_t>(getUInt(index)); }

uint16_t ZdByteData::getUShort(uint32_t index)
{
    uint16_t v = 0;
    return m_data && m_data->readUint16(index, true, v) ? v : 0;
}

int16_t ZdByteData::getShort(uint32_t index) { return static_cast<int16_t>(getUShort(index)); }

// --- String results ---

const char *ZdByteData::getString()
{
    return m_data ? scratchText(reinterpret_cast<const char *>(m_data->getData()), m_data->getSize()) : nullptr;
}

const char *ZdByteData::getRange(uint32_t index, uint32_t n)
{
    if (!m_data)
        return nullptr;
    if (index >= m_data->getSize() || n == 0)
        return scratchText("", 0);
    return scratchText(reinterpret_cast<const char *>(m_data->getData() + index), m_data->clampCount(index, n));
}

const char16_t *ZdByteData::getUnicode(const char *charset)
{
    if (!m_data)
        return nullptr;
    XString text;
    m_data->charsetToXString(charset, text);
    DataBuffer *s = scratch();
    if (!s || !text.getUtf16Db(true, *s))
        return nullptr;
    return reinterpret_cast<const char16_t *>(s->getData());
}

const char *ZdByteData::getEncoded(const char *encoding)
{
    if (!m_data)
        return nullptr;
    zandrel::StringBuffer out;
    m_data->encodeDb(encoding, out);
    return scratchText(out.getString(), out.getSize());
}

const wchar_t *ZdByteData::getEncodedW(const wchar_t *encoding)
{
    if (!m_data)
        return nullptr;
    zandrel::StringBuffer out;
    m_data->encodeDb(WideArg(encoding).utf8(), out);
    XString text;
    text.setFromUtf8(out.getString());
    const wchar_t *wide = text.getWideStr();
    DataBuffer *s = scratch();
    if (!s || !s->append(wide, static_cast<uint32_t>((std::wcslen(wide) + 1) * sizeof(wchar_t))))
        return nullptr;
    return reinterpret_cast<const wchar_t *>(s->getData());
}

const char *ZdByteData::getEncodedRange(const char *encoding, uint32_t index, uint32_t n)
{
    if (!m_data)
        return nullptr;
    zandrel::StringBuffer out;
    if (index < m_data->getSize() && n)
        m_data->encodeRange(encoding, index, m_data->clampCount(index, n), out);
    return scratchText(out.getString(), out.getSize());
}

const char *ZdByteData::getXmlCharset()
{
    if (!m_data)
        return nullptr;
    zandrel::StringBuffer found;
    if (!m_data->getXmlEncoding(found))
        found.setString("ansi");
    lowerAscii(found);
    return scratchText(found.getString(), found.getSize());
}

const char *ZdByteData::computeHash(const char *hashName, const char *encoding)
{
    if (!m_data)
        return nullptr;
    const int id = _zdHash::hashIdFromName(hashName);
    if (id == kHashInvalid)
        return nullptr;
    DataBuffer digest;
    _zdHash::doHash(m_data->getData(), m_data->getSize(), id, digest);
    zandrel::StringBuffer out;
    digest.encodeDb(encoding, out);
    return scratchText(out.getString(), out.getSize());
}

bool ZdByteData::encode(const char *encoding, ZdString &out)
{
    XString *text = out.getImplX();
    if (!m_data || !text)
        return false;
    zandrel::StringBuffer encoded;
    return m_data->encodeDb(encoding, encoded) && text->appendUtf8(encoded.getString());
}

bool ZdByteData::encodeW(const wchar_t *encoding, ZdString &out) { return encode(WideArg(encoding).utf8(), out); }

// --- Appending ---

bool ZdByteData::append(const unsigned char *bytes, uint32_t n) { return ensureData() && (!n || (bytes && m_data->append(bytes, n))); }

bool ZdByteData::appendByteData(const ZdByteData &other)
{
    return other.m_data && ensureData() && m_data->append(other.m_data->getData(), other.m_data->getSize());
}

bool ZdByteData::appendRange(const ZdByteData &other, uint32_t index, uint32_t n)
{
    if (!other.m_data || !ensureData())
        return false;
    if (index >= other.m_data->getSize() || !n)
        return true;
    return m_data->append(other.m_data->getData() + index, other.m_data->clampCount(index, n));
}

bool ZdByteData::appendByte(unsigned char value) { return ensureData() && m_data->appendChar(value); }

bool ZdByteData::appendCharN(char value, uint32_t count)
{
    return ensureData() && m_data->appendCharN(static_cast<unsigned char>(value), count);
}

bool ZdByteData::appendInt(int32_t value, bool littleEndian)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return ensureData() && (littleEndian ? m_data->appendUint32Le(v) : m_data->appendUint32Be(v));
}

bool ZdByteData::appendShort(int16_t value, bool littleEndian)
{
    const uint16_t v = static_cast<uint16_t>(value);
    return ensureData() && (littleEndian ? m_data->appendUint16Le(v) : m_data->appendUint16Be(v));
}

bool ZdByteData::appendStr(const char *text) { return ensureData() && (!text || m_data->append(text, static_cast<uint32_t>(std::strlen(text)))); }

bool ZdByteData::appendStrW(const wchar_t *text, const wchar_t *charset)
{
    if (!ensureData())
        return false;
    WideArg t(text), cs(charset);
    const char *name = cs.utf8();
    if (strcasecmp(name, "utf-8") == 0)
        return m_data->append(t.utf8(), static_cast<uint32_t>(std::strlen(t.utf8())));
    if (strcasecmp(name, "ansi") == 0)
        return m_data->append(t.ansi(), static_cast<uint32_t>(std::strlen(t.ansi())));
    return t.x.getConverted(name, false, *m_data);
}

bool ZdByteData::appendEncoded(const char *text, const char *encoding)
{
    return ensureData() && text && encoding && m_data->appendEncoded(text, encoding);
}

bool ZdByteData::appendEncodedW(const wchar_t *text, const wchar_t *encoding)
{
    WideArg t(text), e(encoding);
    return text && encoding && appendEncoded(t.utf8(), e.utf8());
}

bool ZdByteData::appendRandom(uint32_t n) { return ensureData() && (n == 0 || ZandrelRand::genRandomBytes(n, *m_data)); }

// --- Comparing and searching ---

bool ZdByteData::equals(const unsigned char *bytes, uint32_t n) const
{
    if (!m_data || n == 0)
        return getSize() == n;
    return bytes && m_data->equalsBytes(bytes, n);
}

bool ZdByteData::equalsByteData(const ZdByteData &other) const
{
    return m_data && other.m_data && m_data->equals(*other.m_data);
}

int ZdByteData::findBytes(const unsigned char *bytes, uint32_t n) const
{
    if (!m_data || !bytes || !n || n > m_data->getSize())
        return -1;
    bool found = false;
    const uint32_t at = m_data->findBytesIndex(bytes, n, &found);
    return found ? static_cast<int>(at) : -1;
}

int ZdByteData::findByteData(const ZdByteData &other) const
{
    return other.m_data ? findBytes(other.m_data->getData(), other.m_data->getSize()) : -1;
}

bool ZdByteData::beginsWith(const unsigned char *bytes, uint32_t n) const
{
    return m_data && (n == 0 || (bytes && m_data->beginsWithBytes(bytes, n)));
}

bool ZdByteData::beginsWithByteData(const ZdByteData &other) const
{
    return other.m_data && beginsWith(other.m_data->getData(), other.m_data->getSize());
}

bool ZdByteData::is7bit() const { return !m_data || m_data->is7bit(0); }

// --- Transforming ---

void ZdByteData::byteSwap4321()
{
    if (m_data)
        m_data->byteSwap4321();
}

void ZdByteData::replaceByte(unsigned char from, unsigned char to)
{
    if (m_data)
        m_data->replaceByte(from, to);
}

bool ZdByteData::pad(uint32_t blockSize, int scheme)
{
    return ensureData() && (blockSize == 8 || blockSize == 16) && m_data->appendPadding(scheme, blockSize) > 0;
}

bool ZdByteData::unpad(uint32_t blockSize, int scheme) { return m_data && m_data->removePadding(scheme, blockSize); }

// --- Files ---

namespace {

XString &pathOf(const char *path, bool utf8, XString &out)
{
    out.setFromUtf8OrAnsi(path ? path : "", utf8);
    return out;
}

XString &pathOf(const wchar_t *path, bool, XString &out)
{
    out.setFromUnicode(path ? path : L"");
    return out;
}

} // namespace

template <typename Ch> bool ZdByteData::loadPath(const Ch *path)
{
    XString p;
    LogNull log;
    return ensureData() && m_data->loadFileX(pathOf(path, m_utf8, p), log);
}

template <typename Ch> bool ZdByteData::writePath(const Ch *path, bool append)
{
    XString p;
    if (!m_data)
        return false;
    pathOf(path, m_utf8, p);
    return append ? FileSys::appendToFile(p, m_data->getData(), m_data->getSize(), nullptr)
                  : FileSys::writeEntireFile(p, m_data->getData(), m_data->getSize(), nullptr);
}

bool ZdByteData::loadFile(const char *path) { return loadPath(path); }
bool ZdByteData::loadFileW(const wchar_t *path) { return loadPath(path); }
bool ZdByteData::saveFile(const char *path) { return writePath(path, false); }
bool ZdByteData::saveFileW(const wchar_t *path) { return writePath(path, false); }
bool ZdByteData::appendToFile(const char *path) { return writePath(path, true); }
bool ZdByteData::appendToFileW(const wchar_t *path) { return writePath(path, true); }
