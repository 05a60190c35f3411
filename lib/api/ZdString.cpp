#include "api/ZdString.h"

#include <cstring>
#include <new>

#include "api/ZdStringText.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/rng/ZandrelRand.h"
#include "text/UnicodeInfo.h"
#include "text/UnicodeTransform.h"

ZdString::ZdString() : m_text(XString::createNew()) {}

ZdString::ZdString(const char *utf8, bool) : ZdString()
{
    if (m_text)
        m_text->setFromUtf8(utf8 ? utf8 : "");
}

ZdString::ZdString(const char *ansi) : ZdString()
{
    if (m_text)
        m_text->setFromAnsi(ansi ? ansi : "");
}

ZdString::ZdString(const ZdString &other) : ZdString()
{
    m_utf8 = other.m_utf8;
    if (m_text && other.m_text)
        m_text->appendX(*other.m_text);
}

ZdString::~ZdString()
{
    delete m_text;
    m_text = nullptr;
    delete m_encoded;
    m_encoded = nullptr;
}

ZdString *ZdString::createNew() { return new (std::nothrow) ZdString(); }

bool ZdString::get_Secure() const { return m_text && m_text->isSecure(); }

void ZdString::put_Secure(bool secure) { onText(&XString::setSecure, secure); }

bool ZdString::isOwnText(const char *p) const
{
    if (!p || !m_text)
        return false;
    return (m_text->isAnsiValid() && p == m_text->getAnsiSb().getString()) ||
           (m_text->isUtf8Valid() && p == m_text->getUtf8Sb().getString());
}

void ZdString::minimizeMemory() { onText(&XString::minimizeMemoryUsage); }

void ZdString::clear() { onText(&XString::clear); }

// --- Setting the whole text ---

bool ZdString::setString(const char *text) { return m_utf8 ? setStringUtf8(text) : setStringAnsi(text); }
bool ZdString::setStringUtf8(const char *utf8) { return m_text && m_text->setFromUtf8(utf8 ? utf8 : ""); }
bool ZdString::setStringAnsi(const char *ansi) { return m_text && m_text->setFromAnsi(ansi ? ansi : ""); }
bool ZdString::setStringW(const wchar_t *text) { return m_text && m_text->setFromWideStr(text ? text : L""); }
bool ZdString::setStringU(const char16_t *text) { return m_text && m_text->setFromUtf16Str(text ? text : u""); }

bool ZdString::setString(const ZdString &other)
{
    if (!m_text || !other.m_text)
        return false;
    if (&other == this)
        return true;
    m_text->clear();
    return m_text->appendX(*other.m_text);
}

bool ZdString::copyUtf8From(const ZdString &other)
{
    return m_text && other.m_text && m_text->setFromUtf8(other.m_text->getUtf8());
}

bool ZdString::setInt(int value)
{
    if (!m_text)
        return false;
    m_text->clear();
    return m_text->appendInt(value);
}
bool ZdString::setBool(bool value) { return setStringUtf8(value ? "true" : "false"); }

bool ZdString::setChar(char c)
{
    const char text[2] = {c, 0};
    return setStringAnsi(text);
}

// --- Appending and prepending ---

bool ZdString::append(const char *text) { return m_utf8 ? appendUtf8(text) : appendAnsi(text); }
bool ZdString::appendUtf8(const char *utf8) { return m_text && m_text->appendUtf8(utf8 ? utf8 : ""); }
bool ZdString::appendAnsi(const char *ansi) { return m_text && m_text->appendUtf8(_zdUtf8Arg(ansi, false).get()); }
bool ZdString::appendW(const wchar_t *text) { return m_text && text && m_text->appendWideStr(text); }
bool ZdString::appendU(const char16_t *text) { return m_text && text && m_text->appendUtf16Str(text); }

bool ZdString::appendN(const char *text, int n)
{
    if (!m_text || !text || n <= 0)
        return m_text != nullptr;
    if (m_utf8)
        return m_text->appendUtf8N(text, static_cast<uint32_t>(n));
    XString ansi;
    ansi.appendAnsiN(text, static_cast<uint32_t>(n));
    return m_text->appendUtf8(ansi.getUtf8());
}

bool ZdString::appendNW(const wchar_t *text, int n)
{
    if (!m_text || !text || n <= 0)
        return false;
    if (*text == 0xFEFF) {
        ++text;
        --n;
    }
    return n == 0 || m_text->appendUtf32N(text, static_cast<uint32_t>(n));
}

bool ZdString::appendNU(const char16_t *text, int n)
{
    return m_text && text && n > 0 && m_text->appendUtf16N(text, static_cast<uint32_t>(n));
}

bool ZdString::appendStr(const ZdString &other) { return m_text && other.m_text && m_text->appendX(*other.m_text); }
bool ZdString::appendInt(int value) { return m_text && m_text->appendInt(value); }

bool ZdString::appendChar(char c)
{
    const char text[2] = {c, 0};
    return appendAnsi(text);
}

bool ZdString::appendCharW(wchar_t c) { return m_text && m_text->appendUtf32N(&c, 1); }

bool ZdString::appendEnc(const char *text, const char *charset)
{
    return m_text && text && charset && m_text->appendFromCharset(text, charset);
}

bool ZdString::appendRandom(int numBytes, const char *encoding)
{
    if (!m_text || numBytes < 0)
        return false;
    zandrel::StringBuffer encoded;
    if (!ZandrelRand::genRandomEncoded(static_cast<uint32_t>(numBytes), encoding ? encoding : "base64", encoded))
        return false;
    return m_text->appendUtf8(encoded.getString());
}

bool ZdString::appendHexDump(const unsigned char *data, int n)
{
    if (!m_text)
        return false;
    return !data || n <= 0 || m_text->appendHexDump(data, static_cast<uint32_t>(n));
}

bool ZdString::appendLastError()
{
    if (!m_text)
        return false;
    m_text->appendLastErrorAnsi();
    return true;
}

bool ZdString::prepend(const char *text) { return m_text && m_text->prependUtf8(_zdUtf8Arg(text, m_utf8).get()); }
bool ZdString::prependW(const wchar_t *text) { return m_text && m_text->prependUtf8(_zdUtf8Arg(text).get()); }

// --- Reading ---

const char *ZdString::getString() { return m_utf8 ? getUtf8() : getAnsi(); }

const char *ZdString::getUtf8()
{
    if (!m_text)
        return nullptr;
    return fourByteUtf8Allowed.load(std::memory_order_relaxed) ? m_text->getUtf8() : m_text->getUtf8Cesu8();
}

const char *ZdString::getAnsi() { return m_text ? m_text->getAnsi() : nullptr; }
const char16_t *ZdString::getUtf16() { return m_text ? m_text->getUtf16() : nullptr; }
const wchar_t *ZdString::getWideStr() { return m_text ? m_text->getWideStr() : nullptr; }

const char *ZdString::getEnc(const char *charset)
{
    if (!m_text)
        return nullptr;
    if (!m_encoded)
        m_encoded = new (std::nothrow) zandrel::StringBuffer();
    if (!m_encoded)
        return "";
    DataBuffer bytes;
    m_text->getConverted(charset ? charset : "ansi", false, bytes);
    uint32_t n = bytes.getSize();
    while (n && bytes.getData()[n - 1] == 0)
        --n;
    m_encoded->clear();
    m_encoded->appendN(reinterpret_cast<const char *>(bytes.getData()), n);
    return m_encoded->getString();
}

const char *ZdString::getEncW(const wchar_t *charset) { return getEnc(_zdUtf8Arg(charset).get()); }

int ZdString::getNumChars() { return m_text ? static_cast<int>(m_text->getNumChars()) : 0; }

// The UTF-8 form's bytes, not its C-string length: a U+0000 inside counts as in every other form.
int ZdString::getSizeUtf8()
{
    if (!getUtf8())
        return 0;
    return static_cast<int>(m_text->getSizeUtf8());
}

int ZdString::getSizeAnsi() { return m_text ? static_cast<int>(m_text->getSizeAnsi()) : 0; }
int ZdString::getSizeUtf16() { return m_text ? static_cast<int>(m_text->getSizeUtf16()) : 0; }
bool ZdString::isEmpty() const { return !m_text || m_text->isEmpty(); }
int ZdString::intValue() { return m_text ? m_text->intValue() : 0; }
double ZdString::doubleValue() { return m_text ? m_text->doubleValue() : 0.0; }
int ZdString::charAt(int i) { return m_text && i >= 0 ? m_text->charAtUtf16(i) : 0; }
char ZdString::ansiCharAt(int i) { return m_text ? m_text->ansiCharAt(i) : 0; }

char ZdString::lastChar()
{
    const int n = getSizeAnsi();
    return n ? m_text->getAnsi()[n - 1] : 0;
}

int ZdString::countChar(char c) { return m_text ? static_cast<int>(m_text->getAnsiSb().countChar(c)) : 0; }

ZdString *ZdString::fromText(XString &text)
{
    ZdString *made = createNew();
    if (made && made->m_text)
        made->m_text->setFromUtf8(text.getUtf8());
    return made;
}

ZdString *ZdString::clone() { return m_text ? fromText(*m_text) : nullptr; }

ZdString *ZdString::substring(int start, int count)
{
    if (!m_text)
        return nullptr;
    XString part;
    const int units = static_cast<int>(m_text->getSizeUtf16() / 2);
    start = start < 0 ? 0 : start;
    if (start < units) {
        if (count < 0 || count > units - start)
            count = units - start;
        m_text->substring(start, count, part);
    }
    return fromText(part);
}

ZdString *ZdString::getBetween3(const char *m1, const char *m2, const char *m3)
{
    if (!m_text)
        return nullptr;
    const _zdUtf8Arg a(m1, m_utf8), b(m2, m_utf8), c(m3, m_utf8);
    XString found;
    return m_text->extractAfterMarkers(a.get(), b.get(), c.get(), found) ? fromText(found) : nullptr;
}

ZdString *ZdString::getBetween3W(const wchar_t *m1, const wchar_t *m2, const wchar_t *m3)
{
    if (!m_text)
        return nullptr;
    const _zdUtf8Arg a(m1), b(m2), c(m3);
    XString found;
    return m_text->extractAfterMarkers(a.get(), b.get(), c.get(), found) ? fromText(found) : nullptr;
}

int ZdString::countScript(int index)
{
    if (!m_text)
        return 0;
    const char16_t *units = m_text->getUtf16();
    UnicodeInfo info;
    info.countScripts(reinterpret_cast<const uint16_t *>(units), static_cast<int>(m_text->getSizeUtf16() / 2),
                      nullptr);
    return info.getCount(index);
}
