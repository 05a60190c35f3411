// Storage, growth and the core operations of StringBuffer.
#include "core/strings/StringBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"

namespace zandrel {

StringBuffer::StringBuffer()
    : m_tagByte(kTagByte), m_secure(false), m_str(m_inline), m_heap(nullptr), m_capacity(0), m_length(0),
      m_growBy(kDefaultGrowBy)
{
    m_inline[0] = 0;
}

StringBuffer::StringBuffer(const char *text) : StringBuffer() { append(text); }

StringBuffer::StringBuffer(const StringBuffer &other) : StringBuffer()
{
    m_secure = other.m_secure;
    appendSb(other);
}

StringBuffer &StringBuffer::operator=(const StringBuffer &other)
{
    if (this != &other) {
        clear();
        appendSb(other);
    }
    return *this;
}

StringBuffer::~StringBuffer()
{
    releaseHeap();
    m_inline[0] = 0;
    m_str = nullptr;
    m_length = 0;
    m_growBy = 0;
    m_tagByte = 0;
}

StringBuffer *StringBuffer::createNew() { return new (std::nothrow) StringBuffer(); }

StringBuffer *StringBuffer::createWithString(const char *text)
{
    StringBuffer *sb = createNew();
    if (sb && !sb->append(text)) {
        delete sb;
        return nullptr;
    }
    return sb;
}

StringBuffer *StringBuffer::createCopy(const StringBuffer &other)
{
    StringBuffer *sb = createNew();
    if (!sb)
        return nullptr;
    sb->m_growBy = 0;
    bool ok = sb->appendN(other.m_str, other.m_length);
    sb->m_growBy = kDefaultGrowBy;
    if (!ok) {
        delete sb;
        return nullptr;
    }
    return sb;
}

StringBuffer *StringBuffer::createWithGrowBy(uint32_t growBy)
{
    StringBuffer *sb = createNew();
    if (sb)
        sb->m_growBy = growBy;
    return sb;
}

void StringBuffer::deleteSb(StringBuffer *sb)
{
    if (!sb)
        return;
    if (!sb->isValidObject()) {
        Psdk::corruptObjectHook(0);
        return;
    }
    ZandrelObject::deleteObject(sb);
}

char StringBuffer::lastChar() const { return m_length ? m_str[m_length - 1] : 0; }

// --- Storage ---

// Zeroes every byte that may have held text: the heap block and the inline area.
void StringBuffer::wipeStorage()
{
    if (m_heap)
        std::memset(m_heap, 0, m_capacity);
    std::memset(m_inline, 0, kInlineSize);
}

void StringBuffer::releaseHeap()
{
    if (m_secure)
        wipeStorage();
    std::free(m_heap);
    m_heap = nullptr;
    m_capacity = 0;
    m_str = m_inline;
}

// Replaces the storage by an owned block holding length bytes of text.
void StringBuffer::adoptBlock(char *block, uint32_t length, uint32_t capacity)
{
    releaseHeap();
    m_heap = block;
    m_str = block;
    m_capacity = capacity;
    m_length = length;
    block[length] = 0;
}

// Empty and inline, after the heap block was freed or handed over.
void StringBuffer::resetToInline()
{
    if (m_secure)
        std::memset(m_inline, 0, kInlineSize);
    m_heap = nullptr;
    m_capacity = 0;
    m_str = m_inline;
    m_inline[0] = 0;
    m_length = 0;
    m_growBy = kDefaultGrowBy;
}

bool StringBuffer::ensureRoom(uint32_t n)
{
    uint64_t needed = uint64_t(m_length) + n;
    if (m_heap ? needed < m_capacity : needed < kInlineLimit)
        return true;
    uint64_t capacity = needed + m_growBy + 1;
    if (capacity > UINT32_MAX)
        return false;
    char *block;
    bool wasHeap = m_heap != nullptr;
    if (!wasHeap) {
        block = static_cast<char *>(std::malloc(capacity));
        if (!block)
            return false;
        std::memcpy(block, m_inline, m_length);
        block[m_length] = 0;
        if (m_secure)
            std::memset(m_inline, 0, kInlineSize);
    } else if (!m_secure) {
        block = static_cast<char *>(std::realloc(m_heap, capacity));
        if (!block)
            return false;
    } else {
        // A secret must not be left behind in a block that realloc would free.
        block = static_cast<char *>(std::malloc(capacity));
        if (!block)
            return false;
        std::memcpy(block, m_heap, m_length + 1);
        std::memset(m_heap, 0, m_capacity);
        std::free(m_heap);
    }
    m_heap = block;
    m_str = block;
    m_capacity = uint32_t(capacity);
    if (wasHeap && m_growBy < m_capacity && m_growBy < kMaxGrowBy)
        m_growBy = m_capacity / 2 < kMaxGrowBy ? m_capacity / 2 : kMaxGrowBy;
    return true;
}

bool StringBuffer::isOwnText(const char *p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = reinterpret_cast<uintptr_t>(m_str);
    return a >= start && a <= start + m_length;
}

// Makes room for n bytes and appends the first keep of them. The source may
// lie in this buffer's own text: a growth moves the text, so the source is
// found again by its offset.
bool StringBuffer::appendBytes(const char *bytes, uint32_t n, uint32_t keep)
{
    uint32_t len = m_length;
    if (uint64_t(len) + n + 1 > (m_heap ? m_capacity : kInlineLimit)) {
        bool own = isOwnText(bytes);
        size_t offset = own ? size_t(bytes - m_str) : 0;
        if (!ensureRoom(n))
            return false;
        if (own)
            bytes = m_str + offset;
    }
    std::memmove(m_str + len, bytes, keep);
    len += keep;
    m_str[len] = 0;
    m_length = len;
    return true;
}

// --- Appending and setting ---

bool StringBuffer::append(const char *text)
{
    if (!isValidObject())
        return false;
    if (!text || !*text)
        return true;
    uint32_t n = uint32_t(std::strlen(text));
    return appendBytes(text, n, n);
}

bool StringBuffer::appendN(const void *bytes, uint32_t n)
{
    if (!isValidObject())
        return false;
    if (!bytes || n == 0)
        return true;
    // Trailing NUL bytes of the data do not count as text; room is made for them all the same.
    const char *src = static_cast<const char *>(bytes);
    uint32_t keep = n;
    while (keep && src[keep - 1] == 0)
        --keep;
    if (!appendBytes(src, n, keep))
        return false;
    if (keep == 0)
        while (m_length && m_str[m_length - 1] == 0)
            --m_length;
    return true;
}

bool StringBuffer::appendWithNuls(const void *bytes, uint32_t n)
{
    if (!isValidObject())
        return false;
    return !bytes || n == 0 || appendBytes(static_cast<const char *>(bytes), n, n);
}

bool StringBuffer::appendChar2(char a, char b)
{
    const char bytes[2] = {a, b};
    return isValidObject() && appendBytes(bytes, 2, 2);
}

bool StringBuffer::appendChar3(char a, char b, char c)
{
    const char bytes[3] = {a, b, c};
    return isValidObject() && appendBytes(bytes, 3, 3);
}

bool StringBuffer::appendCharN(char c, uint32_t n)
{
    if (!isValidObject())
        return false;
    if (n == 0 || (n & 0x8000000u) || n > 0xC00000u)
        return true;
    if (!ensureRoom(n))
        return false;
    std::memset(m_str + m_length, uint8_t(c), n);
    m_length += n;
    m_str[m_length] = 0;
    return true;
}

bool StringBuffer::append2(const char *a, const char *b) { return append(a) && append(b); }

bool StringBuffer::append3(const char *a, const char *b, const char *c) { return append(a) && append(b) && append(c); }

bool StringBuffer::prepend(const char *text)
{
    if (!isValidObject())
        return false;
    if (!text || !*text)
        return true;
    if (m_length == 0)
        return append(text);
    uint32_t n = uint32_t(std::strlen(text));
    bool own = isOwnText(text);
    size_t offset = own ? size_t(text - m_str) : 0;
    if (!ensureRoom(n))
        return false;
    std::memmove(m_str + n, m_str, m_length + 1);
    // A source inside the text has moved up with it.
    const char *src = own ? m_str + n + offset : text;
    std::memmove(m_str, src, n);
    m_length += n;
    return true;
}

bool StringBuffer::appendSb(const StringBuffer &other)
{
    if (!isValidObject() || !other.hasValidObjectTag())
        return false;
    return appendN(other.m_str, other.m_length);
}

bool StringBuffer::appendSbExact(const StringBuffer &other)
{
    uint32_t growBy = m_growBy;
    m_growBy = 0;
    bool ok = appendSb(other);
    m_growBy = growBy;
    return ok;
}

bool StringBuffer::setString(const char *text)
{
    if (!isValidObject())
        return false;
    if (!text || !*text) {
        weakClear();
        return true;
    }
    if (isOwnText(text)) {
        uint32_t n = uint32_t(std::strlen(text));
        std::memmove(m_str, text, n + 1);
        if (m_secure)
            std::memset(m_str + n, 0, m_length - n);
        m_length = n;
        m_growBy = kDefaultGrowBy;
        return true;
    }
    weakClear();
    return append(text);
}

bool StringBuffer::setSb(const StringBuffer &other)
{
    if (!isValidObject())
        return false;
    if (this == &other)
        return true;
    weakClear();
    return appendN(other.m_str, other.m_length);
}

// --- Clearing and shrinking ---

void StringBuffer::clear()
{
    if (!isValidObject())
        return;
    releaseHeap();
    m_inline[0] = 0;
    m_length = 0;
    m_growBy = kDefaultGrowBy;
}

void StringBuffer::weakClear()
{
    if (!isValidObject())
        return;
    if (m_secure)
        std::memset(m_str, 0, m_length);
    if (m_heap)
        m_heap[0] = 0;
    m_inline[0] = 0;
    m_length = 0;
    m_growBy = kDefaultGrowBy;
}

void StringBuffer::secureClear()
{
    bool secure = m_secure;
    m_secure = true;
    clear();
    m_secure = secure;
}

void StringBuffer::shorten(uint32_t n)
{
    if (!isValidObject())
        return;
    if (n > m_length)
        n = m_length;
    m_length -= n;
    std::memset(m_str + m_length, 0, n);
}

void StringBuffer::minimizeMemoryUsage()
{
    if (!isValidObject() || !m_heap)
        return;
    if (m_length < kInlineLimit) {
        std::memcpy(m_inline, m_heap, m_length + 1);
        if (m_secure)
            std::memset(m_heap, 0, m_capacity);
        std::free(m_heap);
        m_heap = nullptr;
        m_capacity = 0;
        m_str = m_inline;
        return;
    }
    if (m_capacity <= m_length + 256)
        return;
    // Shrinking in place keeps the text where it is; secure text must not be
    // left behind by a moving reallocation, so it is copied and wiped.
    char *block = m_secure ? static_cast<char *>(std::malloc(m_length + 1))
                           : static_cast<char *>(std::realloc(m_heap, m_length + 1));
    if (!block)
        return;
    if (m_secure) {
        std::memcpy(block, m_heap, m_length + 1);
        std::memset(m_heap, 0, m_capacity);
        std::free(m_heap);
    }
    m_heap = block;
    m_str = block;
    m_capacity = m_length + 1;
}

// --- Handing over and taking over memory ---

char *StringBuffer::giveUpBlock(uint32_t *outLength, uint32_t *outCapacity)
{
    if (!isValidObject())
        return nullptr;
    char *block = m_heap;
    uint32_t capacity = m_capacity;
    if (!block) {
        capacity = m_length + 1;
        block = static_cast<char *>(std::malloc(capacity));
        if (!block)
            return nullptr;
        std::memcpy(block, m_inline, capacity);
    }
    if (outLength)
        *outLength = m_length;
    if (outCapacity)
        *outCapacity = capacity;
    resetToInline();
    return block;
}

char *StringBuffer::detachString(uint32_t *outLength) { return giveUpBlock(outLength, nullptr); }

char *StringBuffer::detachBlock(uint32_t *outLength, uint32_t *outCapacity)
{
    return giveUpBlock(outLength, outCapacity);
}

bool StringBuffer::takeSb(StringBuffer &other)
{
    if (!isValidObject() || !other.isValidObject())
        return false;
    if (this == &other)
        return true;
    clear();
    m_length = other.m_length;
    m_growBy = other.m_growBy;
    if (other.m_heap) {
        m_heap = other.m_heap;
        m_str = m_heap;
        m_capacity = other.m_capacity;
    } else {
        std::memcpy(m_inline, other.m_inline, other.m_length + 1);
    }
    other.resetToInline();
    return true;
}

bool StringBuffer::takeDataBuffer(DataBuffer &db)
{
    if (!isValidObject())
        return false;
    clear();
    if (!db.ensureNulTerminated())
        return false;
    if (db.getSize() <= 1)
        return true;
    // Memory the DataBuffer only borrows cannot be adopted; it is copied.
    if (db.isBorrowed())
        return appendN(db.getData(), db.getSize() - 1);
    m_heap = reinterpret_cast<char *>(db.getData());
    m_str = m_heap;
    m_capacity = db.getCapacity();
    m_length = db.getSize() - 1;
    db.forgetData();
    return true;
}

uint32_t StringBuffer::copyToBuffer(char *dst, uint32_t dstSize) const
{
    if (!dst || dstSize == 0)
        return 0;
    uint32_t n = m_length < dstSize - 1 ? m_length : dstSize - 1;
    size_t text = strnlen(m_str, n);
    std::memcpy(dst, m_str, text);
    std::memset(dst + text, 0, n - text + 1);
    return n;
}

char *StringBuffer::copyToNewArray(uint32_t *outLength) const
{
    if (outLength)
        *outLength = m_length;
    char *copy = static_cast<char *>(std::malloc(size_t(m_length) + 1));
    if (copy)
        std::memcpy(copy, m_str, size_t(m_length) + 1);
    return copy;
}

} // namespace zandrel
