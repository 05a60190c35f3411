// Storage, growth, ownership and the core operations of DataBuffer.
#include "core/buffers/DataBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"

namespace {

// Block growth: the largest of these not above the current size is the step
// for appends smaller than it, so large bodies reallocate rarely.
const uint32_t kBlockSteps[] = {12000000, 8000000, 4000000, 3000000, 2000000, 1000000, 100000, 50000};
const uint32_t kMinBlockStep = 20000;

uint32_t singleByteStep(uint32_t size)
{
    if (size < 64)
        return 64;
    if (size < 256)
        return 256;
    if (size < 1024)
        return 1024;
    return 10000;
}

bool fits32(uint64_t n) { return n <= UINT32_MAX; }

// Read destinations: a cache line, and a page for blocks of 64 KiB and more.
constexpr uintptr_t kReadAlign = 64;
constexpr uintptr_t kLargeReadAlign = 4096;
constexpr uint32_t kLargeRead = 65536;

uintptr_t readAlignment(uint64_t n) { return n >= kLargeRead ? kLargeReadAlign : kReadAlign; }

} // namespace

// --- Life cycle ---

DataBuffer::DataBuffer()
    : m_size(0), m_capacity(0), m_magic(kMagic), m_borrowed(false), m_data(nullptr), m_secure(false)
{
}

DataBuffer::DataBuffer(const DataBuffer &other) : DataBuffer()
{
    m_secure = other.m_secure;
    if (other.m_capacity == 0)
        return;
    m_data = static_cast<unsigned char *>(std::malloc(other.m_capacity));
    if (!m_data)
        return;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    std::memcpy(m_data, other.m_data, m_size);
}

DataBuffer::~DataBuffer()
{
    if (m_magic != kMagic)
        Psdk::corruptObjectHook2(0);
    m_magic = 0;
    releaseBlock();
}

DataBuffer *DataBuffer::createNew() { return new (std::nothrow) DataBuffer(); }

bool DataBuffer::checkMagic() const
{
    if (m_magic == kMagic)
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

bool DataBuffer::checkValid() const { return checkMagic(); }

// --- Block management ---

// A secure buffer zeroes its whole owned block (bytes cut off by shorten and
// removeChunk included) before the memory leaves its hands.
void DataBuffer::wipeIfSecure()
{
    if (m_secure && m_data && !m_borrowed)
        std::memset(m_data, 0, m_capacity);
}

void DataBuffer::releaseBlock()
{
    wipeIfSecure();
    if (!m_borrowed)
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_borrowed = false;
}

void DataBuffer::adopt(unsigned char *block, uint32_t size, uint32_t capacity, bool borrowed)
{
    m_data = block;
    m_size = size;
    m_capacity = capacity;
    m_borrowed = borrowed;
}

void DataBuffer::adoptBlockOf(const DataBuffer &other)
{
    adopt(other.m_data, other.m_size, other.m_capacity, other.m_borrowed);
    // A secret keeps its protection in its new home.
    m_secure = m_secure || other.m_secure;
}

bool DataBuffer::reallocate(uint32_t n)
{
    if (n == 0)
        return false;
    // An empty owned block is not carried over: a new one costs no copy.
    if (m_data && !m_borrowed && !m_secure && m_size == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }
    if (m_data && !m_borrowed && !m_secure) {
        auto *block = static_cast<unsigned char *>(std::realloc(m_data, n));
        if (!block)
            return false;
        adopt(block, m_size, n, false);
        return true;
    }
    auto *block = static_cast<unsigned char *>(std::malloc(n));
    if (!block)
        return false;
    moveInto(block, n);
    return true;
}

void DataBuffer::moveInto(unsigned char *block, uint32_t capacity)
{
    if (m_size)
        std::memcpy(block, m_data, m_size);
    wipeIfSecure();
    if (!m_borrowed)
        std::free(m_data);
    adopt(block, m_size, capacity, false);
}

// The content moved into a block of n bytes rounded up to the alignment.
bool DataBuffer::moveToAlignedBlock(uint32_t n)
{
    const uintptr_t align = readAlignment(n);
    const uint64_t rounded = (uint64_t(n) + align - 1) / align * align;
    if (!fits32(rounded))
        return false;
    auto *block = static_cast<unsigned char *>(std::aligned_alloc(align, size_t(rounded)));
    if (!block)
        return false;
    moveInto(block, uint32_t(rounded));
    return true;
}

bool DataBuffer::expandBuffer(uint32_t n)
{
    uint32_t largest = 0;
    for (uint32_t step : kBlockSteps) {
        if (step <= m_size) {
            largest = step;
            break;
        }
    }
    uint32_t step = (largest && n < largest) ? largest : (n > kMinBlockStep ? n : kMinBlockStep);
    if (!fits32(uint64_t(m_size) + step))
        return false;
    if (reallocate(m_size + step))
        return true;
    return n + 400 < step && reallocate(m_size + n + 400);
}

bool DataBuffer::isInBlock(const void *p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = reinterpret_cast<uintptr_t>(m_data);
    return m_data && a >= start && a < start + m_capacity;
}

// Room for n more bytes by block growth; a source inside the block is found
// again after the block moved.
bool DataBuffer::growFor(uint32_t n, const unsigned char *&src)
{
    if (!fits32(uint64_t(m_size) + n))
        return false;
    if (m_size + n <= m_capacity)
        return true;
    bool own = isInBlock(src);
    size_t offset = own ? size_t(src - m_data) : 0;
    if (!expandBuffer(n))
        return false;
    if (own)
        src = m_data + offset;
    return true;
}

// --- Ownership ---

bool DataBuffer::borrowData(const void *bytes, uint32_t n)
{
    if (!checkMagic())
        return false;
    releaseBlock();
    if (bytes && n)
        adopt(static_cast<unsigned char *>(const_cast<void *>(bytes)), n, n, true);
    return true;
}

bool DataBuffer::takeData(void *block, uint32_t n) { return takeDataCap(block, n, n); }

bool DataBuffer::takeDataCap(void *block, uint32_t size, uint32_t capacity)
{
    if (!checkMagic())
        return false;
    if (block == m_data)
        return true;
    releaseBlock();
    if (block)
        adopt(static_cast<unsigned char *>(block), size < capacity ? size : capacity, capacity, false);
    return true;
}

bool DataBuffer::takeString(zandrel::StringBuffer &sb)
{
    if (!checkMagic())
        return false;
    uint32_t length = 0;
    uint32_t capacity = 0;
    char *block = sb.detachBlock(&length, &capacity);
    if (!block)
        return false;
    releaseBlock();
    adopt(reinterpret_cast<unsigned char *>(block), length, capacity, false);
    m_secure = m_secure || sb.isSecure();
    return true;
}

bool DataBuffer::takeDb(DataBuffer &other)
{
    if (!checkMagic() || !other.checkMagic())
        return false;
    if (this == &other)
        return true;
    if (other.m_size == 0) {
        clearData();
        return true;
    }
    releaseBlock();
    adoptBlockOf(other);
    other.forgetData();
    return true;
}

bool DataBuffer::takeDbOrClear(DataBuffer *other)
{
    if (other)
        return takeDb(*other);
    clearData();
    return true;
}

bool DataBuffer::exchangeData(DataBuffer &other)
{
    if (!checkMagic() || !other.checkMagic())
        return false;
    if (this == &other)
        return true;
    // This buffer's old block goes to the other as empty room, so no bytes of it may remain.
    wipeIfSecure();
    unsigned char *oldBlock = m_borrowed ? nullptr : m_data;
    uint32_t oldCapacity = m_borrowed ? 0 : m_capacity;
    adoptBlockOf(other);
    other.adopt(oldBlock, 0, oldCapacity, false);
    return true;
}

void DataBuffer::swapContents(DataBuffer &other)
{
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_borrowed, other.m_borrowed);
    std::swap(m_data, other.m_data);
    std::swap(m_secure, other.m_secure);
}

unsigned char *DataBuffer::detachData()
{
    if (!checkMagic())
        return nullptr;
    unsigned char *block = m_data;
    forgetData();
    return block;
}

void DataBuffer::forgetData() { adopt(nullptr, 0, 0, false); }

bool DataBuffer::setData(const void *bytes, uint32_t n)
{
    if (!checkMagic())
        return false;
    releaseBlock();
    if (!bytes || n == 0)
        return true;
    unsigned char *block = static_cast<unsigned char *>(std::malloc(n));
    if (!block)
        return false;
    std::memcpy(block, bytes, n);
    adopt(block, n, n, false);
    return true;
}

bool DataBuffer::copyFrom(const DataBuffer &other)
{
    if (!checkMagic())
        return false;
    if (this == &other)
        return true;
    unsigned char *block = nullptr;
    if (other.m_capacity) {
        block = static_cast<unsigned char *>(std::malloc(other.m_capacity));
        if (!block)
            return false;
        std::memcpy(block, other.m_data, other.m_size);
    }
    releaseBlock();
    adopt(block, block ? other.m_size : 0, block ? other.m_capacity : 0, false);
    return true;
}

// --- Size and storage ---

unsigned char *DataBuffer::getDataNonNull()
{
    if (!m_data) {
        unsigned char *block = static_cast<unsigned char *>(std::calloc(1, 4));
        if (block)
            adopt(block, 0, 4, false);
    }
    return m_data;
}

unsigned char *DataBuffer::getAppendPtr(uint32_t n)
{
    if (!checkMagic())
        return nullptr;
    uint64_t needed = uint64_t(m_size) + n + 1;
    if (!fits32(needed))
        return nullptr;
    if (needed > m_capacity && !reallocate(uint32_t(needed)))
        return nullptr;
    return m_data + m_size;
}

void DataBuffer::addToSize(uint32_t n)
{
    if (uint64_t(m_size) + n <= m_capacity)
        m_size += n;
}

void DataBuffer::setSize(uint32_t n) { m_size = n < m_capacity ? n : m_capacity; }

bool DataBuffer::resizeFill(uint32_t n)
{
    if (n <= m_size) {
        m_size = n;
        return true;
    }
    return appendCharN(0, n - m_size);
}

bool DataBuffer::ensureBuffer(uint32_t n)
{
    if (!checkMagic())
        return false;
    return n == 0 || m_capacity >= n || reallocate(n);
}

bool DataBuffer::ensureAlignedRoom(uint32_t n)
{
    if (!checkMagic())
        return false;
    const uint64_t needed = uint64_t(m_size) + n;
    if (needed == 0)
        return true;
    if (!fits32(needed))
        return false;
    // Only an empty block is replaced for its alignment alone: content is not copied for it.
    const bool aligned = m_data && reinterpret_cast<uintptr_t>(m_data) % readAlignment(needed) == 0;
    if (!m_borrowed && m_capacity >= needed && (aligned || m_size > 0))
        return true;
    // Kept content grows by half at least, so that reads appended one after
    // another do not copy it again each time.
    uint64_t capacity = needed;
    if (m_size > 0 && uint64_t(m_capacity) * 3 / 2 > capacity)
        capacity = uint64_t(m_capacity) * 3 / 2;
    if (!fits32(capacity + kLargeReadAlign))
        capacity = needed;
    return moveToAlignedBlock(uint32_t(capacity));
}

bool DataBuffer::shrinkToFit()
{
    if (!checkMagic())
        return false;
    return uint64_t(m_capacity) <= uint64_t(m_size) + 4 || reallocate(m_size + 4);
}

void DataBuffer::clearData()
{
    if (m_borrowed) {
        forgetData();
        return;
    }
    wipeIfSecure();
    m_size = 0;
}

void DataBuffer::secureClear()
{
    if (m_data)
        std::memset(m_data, 0, m_borrowed ? m_size : m_capacity);
    m_size = 0;
}

void DataBuffer::zeroCapacity()
{
    if (m_data)
        std::memset(m_data, 0, m_capacity);
}

void DataBuffer::secureFreeData()
{
    if (m_data)
        std::memset(m_data, 0, m_borrowed ? m_size : m_capacity);
    releaseBlock();
}

void DataBuffer::freeData()
{
    if (checkMagic())
        releaseBlock();
}

uint32_t DataBuffer::getTotalMemory() const { return uint32_t(sizeof(DataBuffer)) + getHeapSize(); }

// --- Appending ---

bool DataBuffer::append(const void *bytes, uint32_t n)
{
    if (!checkMagic())
        return false;
    if (!bytes || n == 0)
        return true;
    const unsigned char *src = static_cast<const unsigned char *>(bytes);
    if (!growFor(n, src))
        return false;
    std::memmove(m_data + m_size, src, n);
    m_size += n;
    return true;
}

bool DataBuffer::appendCharGrowing(unsigned char c)
{
    if (!checkMagic())
        return false;
    if (m_size >= m_capacity) {
        uint64_t capacity = uint64_t(m_size) + singleByteStep(m_size);
        if (!fits32(capacity) || !reallocate(uint32_t(capacity)))
            return false;
    }
    m_data[m_size++] = c;
    return true;
}

bool DataBuffer::appendCharN(unsigned char c, uint32_t n)
{
    if (!checkMagic())
        return false;
    if (n == 0)
        return true;
    uint64_t needed = uint64_t(m_size) + n;
    if (!fits32(needed))
        return false;
    if (needed > m_capacity) {
        uint64_t capacity = needed + 10000;
        if (!fits32(capacity) || !reallocate(uint32_t(capacity)))
            return false;
    }
    std::memset(m_data + m_size, c, n);
    m_size += n;
    return true;
}

bool DataBuffer::appendStr(const char *text) { return append(text, strlenNullSafe(text)); }

bool DataBuffer::appendSb(const zandrel::StringBuffer &sb) { return append(sb.getString(), sb.getSize()); }

bool DataBuffer::appendDb(const DataBuffer &other) { return append(other.m_data, other.m_size); }

bool DataBuffer::appendRange(const DataBuffer &other, uint32_t start, uint32_t n)
{
    if (start >= other.m_size)
        return false;
    uint32_t available = other.m_size - start;
    return append(other.m_data + start, n < available ? n : available);
}

bool DataBuffer::appendRangeExact(const DataBuffer &other, uint32_t start, uint32_t n)
{
    if (start >= other.m_size || other.m_size - start < n)
        return false;
    return append(other.m_data + start, n);
}

bool DataBuffer::appendMaybeReversed(const void *bytes, uint32_t n, bool reversed)
{
    const uint32_t start = m_size;
    if (!append(bytes, n))
        return false;
    if (reversed)
        std::reverse(m_data + start, m_data + m_size);
    return true;
}

bool DataBuffer::appendUtf16Z(const char16_t *text)
{
    static const char16_t kNul = 0;
    if (!text)
        text = &kNul;
    uint32_t n = 0;
    while (text[n])
        ++n;
    return append(text, (n + 1) * 2);
}

bool DataBuffer::appendUtf32Z(const wchar_t *text)
{
    static const wchar_t kNul = 0;
    if (!text)
        text = &kNul;
    uint32_t n = uint32_t(std::wcslen(text));
    return append(text, (n + 1) * 4);
}

bool DataBuffer::appendOrdered(uint64_t v, uint32_t width, bool littleEndian)
{
    unsigned char b[8];
    for (uint32_t i = 0; i < width; ++i)
        b[littleEndian ? i : width - 1 - i] = uint8_t(v >> (8 * i));
    return append(b, width);
}

bool DataBuffer::ensureNulTerminated()
{
    if (m_size == 0 || m_data[m_size - 1] != 0)
        return appendChar(0);
    while (m_size > 1 && m_data[m_size - 2] == 0)
        --m_size;
    return true;
}

// --- Inserting and removing ---

bool DataBuffer::prepend(const void *bytes, uint32_t n)
{
    if (!checkMagic())
        return false;
    if (!bytes || n == 0)
        return true;
    uint64_t needed = uint64_t(m_size) + n;
    if (!fits32(needed))
        return false;
    const unsigned char *src = static_cast<const unsigned char *>(bytes);
    bool own = isInBlock(src);
    size_t offset = own ? size_t(src - m_data) : 0;
    if (needed > m_capacity && !reallocate(uint32_t(needed)))
        return false;
    if (m_size)
        std::memmove(m_data + n, m_data, m_size);
    // A source inside the content has moved up with it.
    src = own ? m_data + n + offset : src;
    std::memmove(m_data, src, n);
    m_size += n;
    return true;
}

bool DataBuffer::insertAt(uint32_t offset, const void *bytes, uint32_t n)
{
    if (offset == 0)
        return prepend(bytes, n);
    if (offset >= m_size)
        return append(bytes, n);
    if (!checkMagic())
        return false;
    if (!bytes || n == 0)
        return true;
    const unsigned char *src = static_cast<const unsigned char *>(bytes);
    // A source inside the content may straddle the insertion point; a copy keeps it simple.
    unsigned char *copy = nullptr;
    if (isInBlock(src)) {
        copy = static_cast<unsigned char *>(std::malloc(n));
        if (!copy)
            return false;
        std::memcpy(copy, src, n);
        src = copy;
    }
    bool ok = growFor(n, src);
    if (ok) {
        std::memmove(m_data + offset + n, m_data + offset, m_size - offset);
        std::memcpy(m_data + offset, src, n);
        m_size += n;
    }
    std::free(copy);
    return ok;
}

uint32_t DataBuffer::shorten(uint32_t n)
{
    m_size -= n < m_size ? n : m_size;
    return m_size;
}

bool DataBuffer::removeChunk(int32_t offset, int32_t n)
{
    if (offset < 0)
        return false;
    if (n <= 0)
        return true;
    uint32_t start = uint32_t(offset);
    if (uint64_t(start) + uint32_t(n) > m_size) {
        if (start < m_size)
            m_size = start;
        return true;
    }
    std::memmove(m_data + start, m_data + start + n, m_size - start - uint32_t(n));
    m_size -= uint32_t(n);
    return true;
}

void DataBuffer::removeFront(uint32_t n)
{
    if (n >= m_size) {
        clearData();
        return;
    }
    std::memmove(m_data, m_data + n, m_size - n);
    m_size -= n;
}

void DataBuffer::keepLastN(uint32_t n)
{
    if (n == 0 || n >= m_size)
        return;
    std::memmove(m_data, m_data + m_size - n, n);
    m_size = n;
}

// --- Searching and comparing ---

const unsigned char *DataBuffer::findBytes(const unsigned char *data, uint32_t n, const unsigned char *pattern,
                                           uint32_t m)
{
    if (!data || !pattern || n < m)
        return nullptr;
    return static_cast<const unsigned char *>(memmem(data, n, pattern, m));
}

const unsigned char *DataBuffer::findPointer(const void *pattern, uint32_t m) const
{
    return findBytes(m_data, m_size, static_cast<const unsigned char *>(pattern), m);
}

uint32_t DataBuffer::findBytesIndex(const void *pattern, uint32_t m, bool *found) const
{
    const unsigned char *p = findPointer(pattern, m);
    if (found)
        *found = p != nullptr;
    return p ? uint32_t(p - m_data) : 0;
}

bool DataBuffer::findBytesFrom(const char *text, uint32_t start, uint32_t maxBytes, uint32_t *index) const
{
    if (index)
        *index = start;
    if (!text || !m_data || start >= m_size)
        return false;
    uint32_t window = m_size - start;
    if (maxBytes && maxBytes < window)
        window = maxBytes;
    uint32_t len = uint32_t(std::strlen(text));
    if (window < len)
        return false;
    const unsigned char *p = findBytes(m_data + start, window, reinterpret_cast<const unsigned char *>(text), len);
    if (!p)
        return false;
    if (index)
        *index = uint32_t(p - m_data);
    return true;
}

bool DataBuffer::containsSubstring(const char *text, uint32_t maxBytes) const
{
    return findBytesFrom(text, 0, maxBytes, nullptr);
}

bool DataBuffer::beginsWithBytes(const void *pattern, uint32_t m) const
{
    if (!pattern || m > m_size)
        return false;
    return m == 0 || std::memcmp(m_data, pattern, m) == 0;
}

bool DataBuffer::endsWithStr(const char *text) const
{
    uint32_t len = strlenNullSafe(text);
    if (len == 0)
        return true;
    return len <= m_size && std::memcmp(m_data + m_size - len, text, len) == 0;
}

bool DataBuffer::equals(const DataBuffer &other) const { return equalsBytes(other.m_data, other.m_size); }

bool DataBuffer::equalsBytes(const void *bytes, uint32_t n) const
{
    if (n != m_size)
        return false;
    if (n == 0)
        return true;
    return bytes && std::memcmp(m_data, bytes, n) == 0;
}

const unsigned char *DataBuffer::findByte(unsigned char b) const
{
    return m_data ? static_cast<const unsigned char *>(std::memchr(m_data, b, m_size)) : nullptr;
}

bool DataBuffer::is7bit(uint32_t n) const
{
    if (!m_data)
        return true;
    uint32_t count = (n == 0 || n > m_size) ? m_size : n;
    for (uint32_t i = 0; i < count; ++i)
        if (m_data[i] & 0x80)
            return false;
    return true;
}

bool DataBuffer::hasBareLineBreak() const
{
    for (uint32_t i = 0; i < m_size; ++i) {
        if (m_data[i] == '\n')
            return true;
        if (m_data[i] == '\r') {
            if (i + 1 >= m_size || m_data[i + 1] != '\n')
                return true;
            ++i;
        }
    }
    return false;
}

uint32_t DataBuffer::clampCount(uint32_t offset, uint32_t n) const
{
    if (offset >= m_size)
        return 0;
    uint32_t available = m_size - offset;
    return (n == 0 || n > available) ? available : n;
}

// --- Reading at an offset ---

bool DataBuffer::readByte(uint32_t &offset, unsigned char &out) const
{
    out = 0;
    if (offset >= m_size)
        return false;
    out = m_data[offset++];
    return true;
}

bool DataBuffer::readExpectByte(uint32_t &offset, unsigned char b) const
{
    if (offset >= m_size || m_data[offset] != b)
        return false;
    ++offset;
    return true;
}

bool DataBuffer::readOrdered(uint32_t &offset, uint32_t width, bool littleEndian, uint64_t &out) const
{
    out = 0;
    if (offset >= m_size || m_size - offset < width)
        return false;
    for (uint32_t i = 0; i < width; ++i)
        out |= uint64_t(m_data[offset + (littleEndian ? i : width - 1 - i)]) << (8 * i);
    offset += width;
    return true;
}

bool DataBuffer::readUint16(uint32_t &offset, bool littleEndian, uint16_t &out) const
{
    uint64_t v;
    bool ok = readOrdered(offset, 2, littleEndian, v);
    out = uint16_t(v);
    return ok;
}

bool DataBuffer::readUint32(uint32_t &offset, bool littleEndian, uint32_t &out) const
{
    uint64_t v;
    bool ok = readOrdered(offset, 4, littleEndian, v);
    out = uint32_t(v);
    return ok;
}

bool DataBuffer::readToSb(uint32_t &offset, uint32_t n, zandrel::StringBuffer &out) const
{
    if (n == 0)
        return true;
    if (offset >= m_size || m_size - offset < n || !out.appendN(m_data + offset, n))
        return false;
    offset += n;
    return true;
}

bool DataBuffer::readToDb(uint32_t &offset, uint32_t n, DataBuffer &out) const
{
    if (n == 0)
        return true;
    if (offset >= m_size || m_size - offset < n || !out.append(m_data + offset, n))
        return false;
    offset += n;
    return true;
}

bool DataBuffer::copyBytesAt(bool asIs, uint32_t start, uint32_t n, unsigned char *out) const
{
    if (n > 40 || !out || uint64_t(start) + n > m_size)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = m_data[asIs ? start + i : start + n - 1 - i];
    return true;
}
