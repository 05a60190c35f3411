// XString: life cycle, copying, clearing and the setters.
#include "core/strings/XString.h"

#include <cstring>
#include <new>

#include "core/platform/Psdk.h"
#include "core/strings/XStringBlockCache.h"

namespace {

bool startsWithUtf8Bom(const char *p, uint32_t n)
{
    return n >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
           static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF;
}

const char *skipUtf8Bom(const char *text)
{
    return startsWithUtf8Bom(text, static_cast<uint32_t>(strnlen(text, 3))) ? text + 3 : text;
}

// Replaces the buffer's text with n bytes that may lie inside that text.
bool replaceSbBytes(StringBuffer &sb, const char *bytes, uint32_t n)
{
    const char *own = sb.getString();
    if (bytes >= own && bytes <= own + sb.getSize()) {
        StringBuffer copy;
        if (!copy.appendN(bytes, n))
            return false;
        sb.takeSb(copy);
        return true;
    }
    // Large text goes into a block a destroyed string left, when one is kept.
    if (n >= XStringBlockCache::kMinBytes && sb.getHeapSize() <= n && !sb.isSecure()) {
        DataBuffer room;
        XStringBlockCache::roomFor(room, n + 1);
        if (room.getCapacity() > n)
            return room.append(bytes, n) && room.appendChar(0) && sb.takeDataBuffer(room);
    }
    sb.weakClear();
    return sb.appendN(bytes, n);
}

} // namespace

XString::XString() = default;

XString::XString(const char *utf8) : m_ansiValid(false), m_wideIsUtf16(false)
{
    appendUtf8(utf8);
}

void XString::giveBackBlocks()
{
    for (StringBuffer *sb : {&m_utf8, &m_ansi}) {
        if (sb->getHeapSize() < XStringBlockCache::kMinBytes || sb->isSecure())
            continue;
        uint32_t capacity = 0;
        char *block = sb->detachBlock(nullptr, &capacity);
        XStringBlockCache::giveBack(block, capacity);
    }
    if (m_wide.getHeapSize() >= XStringBlockCache::kMinBytes && !m_wide.isSecure()) {
        const uint32_t capacity = m_wide.getCapacity();
        XStringBlockCache::giveBack(m_wide.detachData(), capacity);
    }
}

XString::~XString()
{
    if (m_tag != kTag)
        Psdk::corruptObjectHook(0);
    if (!m_utf8.isValidObject() || !m_ansi.isValidObject())
        Psdk::corruptObjectHook(0);
    if (m_secure) {
        m_utf8.secureClear();
        m_ansi.secureClear();
        m_wide.secureClear();
    } else {
        giveBackBlocks();
    }
    m_tag = 0;
}

XString *XString::createNew()
{
    return new (std::nothrow) XString();
}

bool XString::copyFromX(const XString &other)
{
    if (&other == this)
        return true;
    m_utf8Valid = other.m_utf8Valid;
    m_ansiValid = other.m_ansiValid;
    m_wideValid = other.m_wideValid;
    m_wide.clearData();

    if (m_utf8Valid) {
        if (!m_utf8.setSb(other.m_utf8)) {
            weakClear();
            return false;
        }
    } else {
        m_utf8.clear();
    }
    if (m_wideValid) {
        m_wideIsUtf16 = other.m_wideIsUtf16;
        if (!m_wide.append(other.m_wide.getData(), other.m_wide.getSize())) {
            m_wide.clearData();
            m_wideValid = false;
        }
    }
    if (m_ansiValid && !m_ansi.setSb(other.m_ansi)) {
        m_ansi.clear();
        m_ansiValid = false;
    }
    if (!m_utf8Valid && !m_wideValid && !m_ansiValid) {
        weakClear();
        return false;
    }
    return true;
}

XString *XString::clone() const
{
    XString *copy = createNew();
    if (copy)
        copy->copyFromX(*this);
    return copy;
}

void XString::setSecure(bool secure)
{
    m_secure = secure;
    m_utf8.setSecure(secure);
    m_ansi.setSecure(secure);
    m_wide.setSecure(secure);
}

bool XString::isValidObject() const
{
    return m_tag == kTag && m_utf8.isValidObject() && m_ansi.isValidObject();
}

void XString::markOnlyUtf8Valid(bool clearAnsi)
{
    if (clearAnsi)
        m_ansi.clear();
    else
        m_ansi.weakClear();
    m_wide.freeData();
    m_utf8Valid = true;
    m_ansiValid = false;
    m_wideValid = false;
}

void XString::markOnlyAnsiValid()
{
    m_utf8.weakClear();
    m_wide.freeData();
    m_ansiValid = true;
    m_utf8Valid = false;
    m_wideValid = false;
}

// The state of the empty text after every clear.
void XString::markEmptyNarrowValid()
{
    m_wideValid = false;
    m_wideIsUtf16 = true;
    m_ansiValid = true;
    m_utf8Valid = true;
}

void XString::clear()
{
    if (m_tag != kTag)
        Psdk::corruptObjectHook(0);
    if (m_secure) {
        m_utf8.secureClear();
        m_ansi.secureClear();
        m_wide.secureFreeData();
    } else {
        m_utf8.clear();
        m_ansi.clear();
        m_wide.freeData();
    }
    markEmptyNarrowValid();
}

void XString::weakClear()
{
    if (m_tag != kTag)
        Psdk::corruptObjectHook(0);
    m_utf8.weakClear();
    m_ansi.weakClear();
    m_wide.clearData();
    markEmptyNarrowValid();
}

void XString::secureClear()
{
    if (m_tag != kTag)
        Psdk::corruptObjectHook(0);
    m_utf8.secureClear();
    m_ansi.secureClear();
    m_wide.secureClear();
    markEmptyNarrowValid();
}

void XString::clearForReuse()
{
    if (m_secure) {
        secureClear();
        return;
    }
    if (m_tag != kTag)
        Psdk::corruptObjectHook(0);
    m_utf8.clear();
    m_ansi.clear();
    m_wide.clearData();
    markEmptyNarrowValid();
}

void XString::minimizeMemoryUsage()
{
    if (m_utf8Valid || m_ansiValid) {
        StringBuffer &keep = m_utf8Valid ? m_utf8 : m_ansi;
        StringBuffer &drop = m_utf8Valid ? m_ansi : m_utf8;
        keep.minimizeMemoryUsage();
        drop.clear();
        m_wide.freeData();
        m_wideValid = false;
        (m_utf8Valid ? m_ansiValid : m_utf8Valid) = false;
        return;
    }
    m_utf8.clear();
    m_ansi.clear();
    m_utf8Valid = false;
    m_ansiValid = false;
    m_wide.shrinkToFit();
}

bool XString::setFromUtf8(const char *utf8)
{
    if (m_tag != kTag) {
        Psdk::corruptObjectHook(0);
        return false;
    }
    if (!utf8 || !*utf8) {
        weakClear();
        return true;
    }
    if (!m_utf8.setString(skipUtf8Bom(utf8)))
        return false;
    m_utf8.minimizeMemoryUsage();
    markOnlyUtf8Valid(true);
    return true;
}

bool XString::setFromUtf8N(const char *utf8, uint32_t n)
{
    if (!utf8 || n == 0 || !*utf8) {
        weakClear();
        return true;
    }
    if (startsWithUtf8Bom(utf8, n)) {
        utf8 += 3;
        n -= 3;
    }
    if (!replaceSbBytes(m_utf8, utf8, n))
        return false;
    m_utf8.minimizeMemoryUsage();
    markOnlyUtf8Valid(true);
    return true;
}

bool XString::setFromSbUtf8(const StringBuffer &sb)
{
    const char *text = sb.getString();
    const bool ok = startsWithUtf8Bom(text, sb.getSize()) ? m_utf8.setString(text + 3) : m_utf8.setSb(sb);
    if (!ok)
        return false;
    m_utf8.minimizeMemoryUsage();
    markOnlyUtf8Valid(true);
    return true;
}

bool XString::takeUtf8Sb(StringBuffer &sb)
{
    if (startsWithUtf8Bom(sb.getString(), sb.getSize())) {
        if (!m_utf8.setString(sb.getString() + 3))
            return false;
        sb.clear();
    } else {
        m_utf8.takeSb(sb);
    }
    markOnlyUtf8Valid(false);
    return true;
}

bool XString::takeUtf8Db(DataBuffer &db)
{
    bool ok;
    const char *bytes = reinterpret_cast<const char *>(db.getData());
    if (db.getSize() > 2 && startsWithUtf8Bom(bytes, db.getSize())) {
        m_utf8.weakClear();
        ok = m_utf8.appendN(bytes + 3, db.getSize() - 3);
        db.clearData();
    } else {
        ok = m_utf8.takeDataBuffer(db);
    }
    markOnlyUtf8Valid(false);
    return ok;
}

bool XString::setFromAnsi(const char *ansi)
{
    if (!ansi || !*ansi) {
        weakClear();
        return true;
    }
    if (!m_ansi.setString(ansi))
        return false;
    markOnlyAnsiValid();
    return true;
}

bool XString::setFromAnsiN(const char *ansi, uint32_t n)
{
    if (!ansi || n == 0 || !*ansi) {
        weakClear();
        return true;
    }
    if (!replaceSbBytes(m_ansi, ansi, n))
        return false;
    markOnlyAnsiValid();
    return true;
}

bool XString::takeAnsiDb(DataBuffer &db)
{
    const bool ok = m_ansi.takeDataBuffer(db);
    markOnlyAnsiValid();
    return ok;
}

bool XString::setFromUtf8OrAnsi(const char *text, bool isUtf8)
{
    return isUtf8 ? setFromUtf8(text) : setFromAnsi(text);
}

bool XString::setFromUtf16Str(const char16_t *units)
{
    weakClear();
    return units ? appendUtf16Str(units) : true;
}

bool XString::setFromUtf16N(const char16_t *units, uint32_t n)
{
    weakClear();
    return units && n > 0 ? appendUtf16N(units, n) : true;
}

bool XString::setFromUtf32Str(const wchar_t *units)
{
    weakClear();
    return units ? appendUtf32Str(units) : true;
}
