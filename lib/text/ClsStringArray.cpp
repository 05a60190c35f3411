/*
 * Keeps an ordered list of strings and beside it m_seen, a map from each text to the number of
 * times it is stored, so that membership is answered without walking the list. Text that comes in
 * is brought into the current trim and line-ending form by prepareString and then handed to addSb,
 * which applies m_unique, counts it and takes ownership. Whoever changes or drops a stored string
 * must keep m_seen in step, because Contains and Subtract rely on it. Helpers such as addSb,
 * removeAt and contains take no lock and expect the caller to hold it.
 */
#include "text/ClsStringArray.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "text/ClsMethodScope.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads 64 KB at a time. On failure out may hold part of the file, so callers use it only after
// true.
bool readWholeFile(const char *path, DataBuffer &out)
{
    FILE *f = PsdkWin32::openFileWithFallbacks(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        ok = out.append(buf, static_cast<uint32_t>(n)) && ok;
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
    ok = !std::ferror(f) && ok;
    std::fclose(f);
    return ok;
}

// Creates the missing folders above the file.
void ensureParentDirs(const char *path)
{
    // Cuts the path at each slash in turn: "/a/b/c.txt" creates "/a" and then "/a/b". The loop
    // starts at 1 to pass over a leading slash.
    std::string dir(path);
    for (size_t i = 1; i < dir.size(); ++i) {
        if (dir[i] != '/')
            continue;
        // The zero ends the C string at this folder for mkdir, and the slash is put back
        // afterwards. The result of mkdir is not looked at, since an existing folder also fails; a
        // folder that is really missing shows when the file is opened.
        dir[i] = 0;
        ::mkdir(dir.c_str(), 0777);
        dir[i] = '/';
    }
}

bool writeWholeFile(const char *path, const void *bytes, size_t n)
{
    FILE *f = PsdkWin32::openFileWithFallbacks(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes, 1, n, f) == n;
    // fclose stands first so that the file is closed even after a short write. It also flushes, so
    // a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

} // namespace

ClsStringArray::ClsStringArray() { m_classId = kClassId; }

ClsStringArray *ClsStringArray::createNew() { return new (std::nothrow) ClsStringArray(); }

ClsStringArray::~ClsStringArray() { clearAll(); }

// The list gives up its pointers without freeing them, so each string is deleted first.
void ClsStringArray::clearAll()
{
    for (int32_t i = 0; i < m_strings.getSize(); ++i)
        StringBuffer::deleteSb(m_strings.sbAt(i));
    m_strings.removeAllNoDelete();
    m_seen.clear();
}

// The key is built with its length, so zero bytes inside a string count as part of it. A new text
// starts at 0 and becomes 1. False means that memory ran out.
bool ClsStringArray::seenAdd(const StringBuffer &sb)
{
    try {
        ++m_seen[std::string(sb.getString(), sb.getSize())];
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void ClsStringArray::seenRemove(const char *text, uint32_t n)
{
    try {
        auto it = m_seen.find(std::string(text, n));
        // The entry goes away with the last copy, so a text found in the map has a count above
        // zero.
        if (it != m_seen.end() && --it->second == 0)
            m_seen.erase(it);
    } catch (const std::bad_alloc &) {
    }
}

uint32_t ClsStringArray::seenCount(const char *text, uint32_t n) const
{
    try {
        auto it = m_seen.find(std::string(text, n));
        return it == m_seen.end() ? 0 : it->second;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// Does not touch m_seen: a caller that changes a stored string through it has to correct the
// count. In raw mode the text stays as it is and only spare memory is given back.
void ClsStringArray::prepareString(StringBuffer &sb) const
{
    if (!m_raw) {
        const char *s = sb.getString();
        uint32_t begin = 0, end = sb.getSize();
        if (m_trim) {
            while (begin < end && isSpace(s[begin]))
                ++begin;
            while (end > begin && isSpace(s[end - 1]))
                --end;
        }
        StringBuffer out;
        // With m_crlf, every CR is dropped and one is put before each LF, so "a\nb" and "a\r\nb"
        // both become "a\r\nb" and a lone CR disappears. Without it, only a CR directly before an
        // LF is dropped: "a\r\nb" becomes "a\nb" and a lone CR stays.
        for (uint32_t i = begin; i < end; ++i) {
            if (m_crlf) {
                if (s[i] == '\r')
                    continue;
                if (s[i] == '\n')
                    out.appendChar('\r');
            } else if (s[i] == '\r' && i + 1 < end && s[i + 1] == '\n') {
                continue;
            }
            out.appendChar(s[i]);
        }
        // The sizes are compared first, so memcmp runs only over equal lengths, and an unchanged
        // string is not copied back.
        if (out.getSize() != sb.getSize() || std::memcmp(out.getString(), s, out.getSize()) != 0)
            sb.setSb(out);
    }
    sb.minimizeMemoryUsage();
}

// Rebuilds the counts from nothing, as any string may have changed. Strings that become equal are
// not merged, even with m_unique: after trimming, "a" and "a " both stay and "a" counts 2.
void ClsStringArray::prepareAll()
{
    CritSecExitor lock(this);
    m_seen.clear();
    for (int32_t i = 0; i < m_strings.getSize(); ++i) {
        StringBuffer *sb = m_strings.sbAt(i);
        prepareString(*sb);
        // The set follows the strings as they are now.
        seenAdd(*sb);
    }
}

// Takes ownership of sb whatever the result, so the caller must not use or delete it afterwards.
// With m_unique a duplicate is deleted and still reported as true, because the text is in the
// list.
bool ClsStringArray::addSb(int32_t index, StringBuffer *sb)
{
    if (!sb)
        return false;
    // Must come before seenAdd, or the new string would find itself.
    if (m_unique && seenCount(sb->getString(), sb->getSize())) {
        StringBuffer::deleteSb(sb);
        return true;
    }
    // Counted before it is inserted, so running out of memory here leaves the list untouched; a
    // failed insertion takes the count back.
    if (!seenAdd(*sb)) {
        StringBuffer::deleteSb(sb);
        return false;
    }
    const int32_t count = m_strings.getSize();
    // An index outside the list means the end: with three strings, -1 and 3 append, while 2
    // inserts before the last.
    const bool ok = (index < 0 || index >= count) ? m_strings.appendSb(sb) : m_strings.insertAt(index, sb);
    if (!ok) {
        seenRemove(sb->getString(), sb->getSize());
        StringBuffer::deleteSb(sb);
    }
    return ok;
}

bool ClsStringArray::appendBytes(const char *bytes, uint32_t n)
{
    CritSecExitor lock(this);
    // Closing zero bytes are not part of the text: "ab" followed by two zeros, with n of 4, is
    // stored as two bytes. Zeros further inside stay.
    while (n && bytes[n - 1] == 0)
        --n;
    StringBuffer *sb = StringBuffer::createNew();
    if (!sb || !sb->appendN(bytes, n)) {
        StringBuffer::deleteSb(sb);
        return false;
    }
    prepareString(*sb);
    return addSb(-1, sb);
}

bool ClsStringArray::appendString(const char *utf8)
{
    return utf8 && appendBytes(utf8, static_cast<uint32_t>(std::strlen(utf8)));
}

// Switches the whole array to raw, non-unique mode and not just this string: strings added later
// by other methods are no longer trimmed, converted or checked for duplicates either.
bool ClsStringArray::appendSbRaw(const StringBuffer &sb)
{
    CritSecExitor lock(this);
    m_raw = true;
    m_unique = false;
    StringBuffer *copy = StringBuffer::createNew();
    if (!copy || !copy->appendN(sb.getString(), sb.getSize())) {
        StringBuffer::deleteSb(copy);
        return false;
    }
    return addSb(-1, copy);
}

// The list holds UTF-8, so ANSI text is converted before it is stored.
bool ClsStringArray::appendAnsi(const char *ansi)
{
    if (!ansi)
        return false;
    XString text;
    text.setFromAnsi(ansi);
    const StringBuffer &utf8 = text.getUtf8Sb();
    return appendBytes(utf8.getString(), utf8.getSize());
}

// Null entries are skipped. The first failure ends the loop, and strings added before it stay.
bool ClsStringArray::appendSbs(const ExtPtrArray &strings)
{
    CritSecExitor lock(this);
    for (int32_t i = 0; i < strings.getSize(); ++i) {
        const StringBuffer *sb = strings.sbAt(i);
        if (sb && !appendBytes(sb->getString(), sb->getSize()))
            return false;
    }
    return true;
}

// The pointer leads into the stored string and the lock ends with this call, so it is good only
// until that string is changed or removed.
const char *ClsStringArray::getCStr(int32_t index)
{
    CritSecExitor lock(this);
    const StringBuffer *sb = m_strings.sbAt(index);
    return sb ? sb->getString() : nullptr;
}

bool ClsStringArray::getStringSb(int32_t index, StringBuffer &out)
{
    CritSecExitor lock(this);
    const StringBuffer *sb = m_strings.sbAt(index);
    return sb && out.appendSb(*sb);
}

// The separator goes between strings and not after the last one; a null separator joins them
// directly.
bool ClsStringArray::join(const char *separator, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer &text = out.getUtf8SbForWrite();
    for (int32_t i = 0; i < m_strings.getSize(); ++i) {
        if ((i && separator && !text.append(separator)) || !text.appendSb(*m_strings.sbAt(i)))
            return false;
    }
    return true;
}

// Looks the other way round from a normal search: it asks which stored string occurs inside text,
// and the first in list order wins. In the case-sensitive search an empty stored string matches
// any text, since strstr finds it at the start.
bool ClsStringArray::findSubstringOf(const char *text, bool caseSensitive, StringBuffer &out)
{
    CritSecExitor lock(this);
    if (!text)
        return false;
    for (int32_t i = 0; i < m_strings.getSize(); ++i) {
        const StringBuffer *sb = m_strings.sbAt(i);
        const char *found = caseSensitive ? std::strstr(text, sb->getString())
                                          : findSubstringNoCase(text, sb->getString());
        if (found) {
            out.setSb(*sb);
            return true;
        }
    }
    return false;
}

bool ClsStringArray::insertString(int32_t index, XString &text)
{
    const StringBuffer &utf8 = text.getUtf8Sb();
    StringBuffer *sb = StringBuffer::createNew();
    if (!sb || !sb->appendN(utf8.getString(), utf8.getSize())) {
        StringBuffer::deleteSb(sb);
        return false;
    }
    prepareString(*sb);
    return addSb(index, sb);
}

// Hands out the stored buffer itself. Changing its text through this pointer bypasses m_seen.
StringBuffer *ClsStringArray::sbAt(int32_t index)
{
    CritSecExitor lock(this);
    return m_strings.sbAt(index);
}

bool ClsStringArray::Append(XString &text)
{
    ClsMethodScope scope(*this, "Append");
    const StringBuffer &utf8 = text.getUtf8Sb();
    return appendBytes(utf8.getString(), utf8.getSize());
}

bool ClsStringArray::Prepend(XString &text)
{
    ClsMethodScope scope(*this, "Prepend");
    return insertString(0, text);
}

bool ClsStringArray::InsertAt(int32_t index, XString &text)
{
    ClsMethodScope scope(*this, "InsertAt");
    return insertString(index, text);
}

// An index without a string falls back to insertString, so ReplaceAt(5) on two strings appends a
// third. Replacing in place does not apply m_unique.
bool ClsStringArray::ReplaceAt(int32_t index, XString &text)
{
    ClsMethodScope scope(*this, "ReplaceAt");
    StringBuffer *sb = m_strings.sbAt(index);
    if (!sb)
        return insertString(index, text);
    // The old text must leave the map before setSb overwrites it, since the map is searched by
    // that text.
    seenRemove(sb->getString(), sb->getSize());
    sb->setSb(text.getUtf8Sb());
    prepareString(*sb);
    return seenAdd(*sb);
}

void ClsStringArray::removeAt(int32_t index)
{
    auto *sb = static_cast<StringBuffer *>(m_strings.removeAt(index));
    if (!sb)
        return;
    seenRemove(sb->getString(), sb->getSize());
    StringBuffer::deleteSb(sb);
}

bool ClsStringArray::RemoveAt(int32_t index)
{
    ClsMethodScope scope(*this, "RemoveAt");
    if (!m_strings.sbAt(index))
        return false;
    removeAt(index);
    return true;
}

void ClsStringArray::removeString(const char *text, uint32_t n)
{
    // Runs from the end, because a removal shifts the later strings down and a forward loop would
    // skip the next one.
    for (int32_t i = m_strings.getSize(); i-- > 0;) {
        const StringBuffer *sb = m_strings.sbAt(i);
        if (sb->getSize() == n && std::memcmp(sb->getString(), text, n) == 0)
            removeAt(i);
    }
}

// True also when the text was not in the list.
bool ClsStringArray::Remove(XString &text)
{
    ClsMethodScope scope(*this, "Remove");
    const StringBuffer &utf8 = text.getUtf8Sb();
    removeString(utf8.getString(), utf8.getSize());
    return true;
}

bool ClsStringArray::Pop(XString &out)
{
    ClsMethodScope scope(*this, "Pop");
    out.clear();
    const int32_t last = m_strings.getSize() - 1;
    if (last < 0)
        return false;
    StringBuffer *sb = m_strings.sbAt(last);
    prepareString(*sb);
    // Copied out before removeAt deletes the string.
    out.setFromSbUtf8(*sb);
    removeAt(last);
    return true;
}

bool ClsStringArray::Clear()
{
    ClsMethodScope scope(*this, "Clear");
    clearAll();
    return true;
}

int32_t ClsStringArray::GetCount()
{
    CritSecExitor lock(this);
    return m_strings.getSize();
}

bool ClsStringArray::StrAt(int32_t index, XString &out)
{
    ClsMethodScope scope(*this, "StrAt");
    out.clear();
    StringBuffer *sb = m_strings.sbAt(index);
    if (!sb)
        return false;
    prepareString(*sb);
    return out.setFromSbUtf8(*sb);
}

// The lock is held across the count and StrAt, so no other thread can change the list between
// them.
bool ClsStringArray::LastString(XString &out)
{
    out.clear();
    CritSecExitor lock(this);
    const int32_t count = m_strings.getSize();
    return count > 0 && StrAt(count - 1, out);
}

// Other text goes by its UTF-16 size, because in UTF-8 one character may take several bytes; for
// pure ASCII both sizes agree, so the byte count is used.
int32_t ClsStringArray::GetStringLen(int32_t index)
{
    CritSecExitor lock(this);
    const StringBuffer *sb = m_strings.sbAt(index);
    if (!sb)
        return 0;
    XString x;
    x.setFromSbUtf8(*sb);
    bool ascii = true;
    for (uint32_t i = 0; i < sb->getSize() && ascii; ++i)
        ascii = static_cast<unsigned char>(sb->getString()[i]) < 0x80;
    return static_cast<int32_t>(ascii ? sb->getSize() : x.getSizeUtf16());
}

bool ClsStringArray::contains(const char *text, uint32_t n) const { return seenCount(text, n) != 0; }

bool ClsStringArray::Contains(XString &text)
{
    ClsMethodScope scope(*this, "Contains");
    const StringBuffer &utf8 = text.getUtf8Sb();
    return contains(utf8.getString(), utf8.getSize());
}

// Compares whole strings byte for byte. A negative start means 0, and a start past the end finds
// nothing and gives -1.
int32_t ClsStringArray::findStr(const char *text, uint32_t n, int32_t start) const
{
    for (int32_t i = start < 0 ? 0 : start; i < m_strings.getSize(); ++i) {
        const StringBuffer *sb = m_strings.sbAt(i);
        if (sb->getSize() == n && std::memcmp(sb->getString(), text, n) == 0)
            return i;
    }
    return -1;
}

int32_t ClsStringArray::FindStr(XString &text, int32_t start)
{
    ClsMethodScope scope(*this, "FindStr");
    const StringBuffer &utf8 = text.getUtf8Sb();
    return findStr(utf8.getString(), utf8.getSize(), start);
}

int32_t ClsStringArray::FindFirstMatch(XString &pattern, int32_t start)
{
    ClsMethodScope scope(*this, "FindFirstMatch");
    const char *p = pattern.getUtf8();
    // The exact-case pass covers the whole list before case is ignored. For "ABC", "abc" and the
    // pattern "a*" the result is 1, although string 0 would match without case.
    for (bool caseSensitive : {true, false})
        for (int32_t i = start < 0 ? 0 : start; i < m_strings.getSize(); ++i)
            if (wildcardMatch(m_strings.sbAt(i)->getString(), p, caseSensitive))
                return i;
    return -1;
}

// Only the order changes; m_seen stores no positions and stays valid.
void ClsStringArray::Sort(bool ascending)
{
    ClsMethodScope scope(*this, "Sort");
    m_strings.sortSb(ascending);
}

void ClsStringArray::Union(ClsStringArray &other)
{
    ClsMethodScope scope(*this, "Union");
    CritSecExitor otherLock(&other);
    // Taken before the loop so that it ends when other is this same array and grows while it is
    // read. Texts present in both lists are added again unless m_unique is set.
    const int32_t count = other.m_strings.getSize();
    for (int32_t i = 0; i < count; ++i)
        appendString(other.m_strings.sbAt(i)->getString());
}

void ClsStringArray::Subtract(ClsStringArray &other)
{
    ClsMethodScope scope(*this, "Subtract");
    CritSecExitor otherLock(&other);
    for (int32_t i = 0; i < other.m_strings.getSize(); ++i) {
        const StringBuffer *sb = other.m_strings.sbAt(i);
        // The map lookup spares a walk through the list for texts that are not there.
        if (contains(sb->getString(), sb->getSize()))
            removeString(sb->getString(), sb->getSize());
    }
}

// Empty parts are left out: "a,,b," split at "," adds "a" and "b".
void ClsStringArray::SplitAndAppend(XString &text, XString &boundary)
{
    ClsMethodScope scope(*this, "SplitAndAppend");
    const std::string s = text.getUtf8();
    const std::string b = boundary.getUtf8();
    // An empty boundary cannot split: the text is one part.
    if (b.empty()) {
        if (!s.empty())
            appendString(s.c_str());
        return;
    }
    size_t at = 0;
    while (at <= s.size()) {
        const size_t next = s.find(b, at);
        const std::string part = s.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!part.empty() && !appendString(part.c_str()))
            return;
        if (next == std::string::npos)
            break;
        at = next + b.size();
    }
}

// Adds one string per line behind those already in the list, with empty lines inside the text
// kept. Empty text adds nothing and succeeds; after a failure the lines added so far remain.
bool ClsStringArray::loadFromText(const char *text, uint32_t n, LogBase &log)
{
    std::string copy;
    copy.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        if (text[i] != '\r')
            copy += text[i];
    // One final line end closes the last line and does not start another: "a\r\nb\r\n" gives "a"
    // and "b", while "a\n\n" gives "a" and an empty string.
    if (!copy.empty() && copy.back() == '\n')
        copy.pop_back();
    if (copy.empty())
        return true;
    size_t at = 0;
    for (;;) {
        const size_t lf = copy.find('\n', at);
        const size_t len = (lf == std::string::npos ? copy.size() : lf) - at;
        StringBuffer *sb = StringBuffer::createNew();
        if (!sb || !sb->appendN(copy.data() + at, static_cast<uint32_t>(len))) {
            StringBuffer::deleteSb(sb);
            log.logError("Failed to add string");
            return false;
        }
        prepareString(*sb);
        // addSb has already deleted sb when it fails, so it is not deleted here.
        if (!addSb(-1, sb)) {
            log.logError("Failed to add string");
            return false;
        }
        if (lf == std::string::npos)
            return true;
        at = lf + 1;
    }
}

bool ClsStringArray::LoadFromText(XString &text)
{
    CritSecExitor lock(this);
    enterMethod("LoadFromText");
    const StringBuffer &utf8 = text.getUtf8Sb();
    const bool ok = loadFromText(utf8.getString(), utf8.getSize(), log());
    log().leaveContext();
    return ok;
}

bool ClsStringArray::loadFromFileUtf8(const char *path, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer raw;
    if (!path || !readWholeFile(path, raw))
        return false;
    const unsigned char *p = raw.getData();
    const uint32_t n = raw.getSize();
    EncodingConvert conv;
    DataBuffer utf8;
    // A byte-order mark decides the encoding, and the content is converted
    // to UTF-8 exactly once: from UTF-16, or from the ANSI code page.
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        conv.EncConvert(p[0] == 0xFF ? 1200 : 1201, 65001, p, n, utf8, log);
    else if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        utf8.append(p + 3, n - 3);
    else
        conv.ansiToCodePage(65001, p, n, utf8, log);
    return loadFromText(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize(), log);
}

bool ClsStringArray::LoadFromFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadFromFile");
    log().logData("path", path.getUtf8());
    const bool ok = loadFromFileUtf8(path.getUtf8(), log());
    logSuccessFailure(ok);
    return ok;
}

// The caller names the encoding here; a byte-order mark is not consulted to choose it.
bool ClsStringArray::LoadFromFile2(XString &path, XString &charset)
{
    ClsMethodScope scope(*this, "LoadFromFile2");
    log().logData("path", path.getUtf8());
    log().logData("charset", charset.getUtf8());
    DataBuffer raw;
    bool ok = readWholeFile(path.getUtf8(), raw);
    if (ok) {
        _zdCharset cs;
        cs.setByName(charset.getUtf8());
        // A charset name without a code page is read as the ANSI page of the system.
        const int32_t codePage = cs.getCodePage() ? cs.getCodePage() : static_cast<int32_t>(PsdkWin32::ansiCodePage());
        EncodingConvert conv;
        DataBuffer utf8;
        conv.EncConvert(codePage, 65001, raw.getData(), raw.getSize(), utf8, log());
        ok = loadFromText(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize(), log());
    }
    logSuccessFailure(ok);
    return ok;
}

// Also changes the list: line ends at the end of a stored string are cut off for good, so that
// each string gives one line end. The finished text is then trimmed as a whole, which removes the
// last terminator too: "a" and "b" become "a\nb".
void ClsStringArray::saveToText(StringBuffer &out)
{
    out.weakClear();
    for (int32_t i = 0; i < m_strings.getSize(); ++i) {
        StringBuffer *sb = m_strings.sbAt(i);
        prepareString(*sb);
        uint32_t n = sb->getSize();
        while (n && (sb->getString()[n - 1] == '\r' || sb->getString()[n - 1] == '\n'))
            --n;
        if (n != sb->getSize()) {
            // The count moves from the old text to the shortened one, so the old text must be
            // removed before shorten runs.
            seenRemove(sb->getString(), sb->getSize());
            sb->shorten(sb->getSize() - n);
            seenAdd(*sb);
        }
        out.appendSb(*sb);
        out.append(m_crlf ? "\r\n" : "\n");
    }
    const char *s = out.getString();
    uint32_t begin = 0, end = out.getSize();
    while (begin < end && isSpace(s[begin]))
        ++begin;
    while (end > begin && isSpace(s[end - 1]))
        --end;
    if (begin || end != out.getSize()) {
        // s points into out, so the trimmed part is built in a second buffer before out is
        // replaced.
        StringBuffer trimmed;
        trimmed.appendN(s + begin, end - begin);
        out.setSb(trimmed);
    }
}

bool ClsStringArray::SaveToText(XString &out)
{
    ClsMethodScope scope(*this, "SaveToText");
    out.clear();
    saveToText(out.getUtf8SbForWrite());
    return true;
}

bool ClsStringArray::toString(XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    saveToText(out.getUtf8SbForWrite());
    return true;
}

// Writes straight from the list and not through saveToText: each string gets its terminator, the
// last one included, and the whole is not trimmed. "a" and "b" give "a\nb\n".
bool ClsStringArray::SaveToFile(XString &path)
{
    ClsMethodScope scope(*this, "SaveToFile");
    ensureParentDirs(path.getUtf8());
    FILE *f = PsdkWin32::openFileWithFallbacks(path.getUtf8(), "wb");
    bool ok = f != nullptr;
    const char *terminator = m_crlf ? "\r\n" : "\n";
    for (int32_t i = 0; ok && i < m_strings.getSize(); ++i) {
        StringBuffer *sb = m_strings.sbAt(i);
        prepareString(*sb);
        ok = std::fwrite(sb->getString(), 1, sb->getSize(), f) == sb->getSize()
             && std::fwrite(terminator, 1, std::strlen(terminator), f) == std::strlen(terminator);
        if (!ok)
            log().logError("Failed to write string entry.");
    }
    // Closes the file after a failed write as well, and a failed close turns the result to false.
    if (f)
        ok = std::fclose(f) == 0 && ok;
    logSuccessFailure(ok);
    return ok;
}

bool ClsStringArray::SaveToFile2(XString &path, XString &charset)
{
    ClsMethodScope scope(*this, "SaveToFile2");
    LogContextExitor inner(log(), "saveToFile2");
    _zdCharset cs;
    cs.setByName(charset.getUtf8());
    StringBuffer text;
    saveToText(text);
    DataBuffer bytes;
    EncodingConvert conv;
    const auto *p = reinterpret_cast<const unsigned char *>(text.getString());
    // The name "ansi" is tested before the code page, to go through the system's own page. A name
    // without a page leaves the text in UTF-8.
    if (strcasecmp(charset.getUtf8(), "ansi") == 0)
        conv.codePageToAnsi(65001, p, text.getSize(), bytes, log());
    else if (cs.getCodePage() == 0)
        bytes.append(p, text.getSize());
    else
        conv.EncConvert(65001, cs.getCodePage(), p, text.getSize(), bytes, log());
    const bool ok = writeWholeFile(path.getUtf8(), bytes.getData(), bytes.getSize());
    logSuccessFailure(ok);
    return ok;
}

bool ClsStringArray::SaveNthToFile(int32_t index, XString &path)
{
    ClsMethodScope scope(*this, "SaveNthToFile");
    StringBuffer *sb = m_strings.sbAt(index);
    if (!sb)
        return false;
    prepareString(*sb);
    return writeWholeFile(path.getUtf8(), sb->getString(), sb->getSize());
}

// Base64 has no comma in its alphabet, so commas inside a string cannot be mistaken for
// separators: "a" and "b" become "YQ==,Yg==".
bool ClsStringArray::Serialize(XString &out)
{
    ClsMethodScope scope(*this, "Serialize");
    out.clear();
    StringBuffer &text = out.getUtf8SbForWrite();
    ContentCoding coder;
    for (int32_t i = 0; i < m_strings.getSize(); ++i) {
        if (i)
            text.appendChar(',');
        const StringBuffer *sb = m_strings.sbAt(i);
        StringBuffer field;
        coder.encodeBase64ToSb(sb->getString(), sb->getSize(), field);
        uint32_t n = field.getSize();
        // Line breaks that the encoder may leave at the end would otherwise stand before the
        // comma.
        while (n && isSpace(field.getString()[n - 1]))
            --n;
        text.appendN(field.getString(), n);
    }
    return true;
}

// Reads what Serialize writes and adds it to the present strings. An empty field is an empty
// string, so "YQ==,,Yg==" has three entries, but a wholly empty text adds nothing. The strings go
// through appendString, so trimming, line endings and m_unique apply to them again.
bool ClsStringArray::AppendSerialized(XString &text)
{
    ClsMethodScope scope(*this, "AppendSerialized");
    const std::string s = text.getUtf8();
    if (s.empty())
        return true;
    size_t at = 0;
    for (;;) {
        const size_t comma = s.find(',', at);
        const std::string field = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        StringBuffer decoded;
        ContentCoding::decodeBase64ToSb(decoded, field.c_str());
        appendString(decoded.getString());
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

// Acts on the strings already stored. Turning it off does not bring back blanks that were removed
// before.
void ClsStringArray::put_Trim(bool on)
{
    if (on == m_trim)
        return;
    m_trim = on;
    prepareAll();
}

// Rewrites the line ends inside stored strings at once, so searches by exact text must use the new
// form from then on.
void ClsStringArray::put_Crlf(bool on)
{
    if (on == m_crlf)
        return;
    m_crlf = on;
    prepareAll();
}
