// The string-list implementation class: an ordered list of UTF-8 strings with
// Unique / Trim / Crlf settings, search, sort, set operations, a text form,
// a base64 serialisation, and text files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/objects/ClsBase.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/StringConsumer.h"
#include "core/strings/XString.h"

class ClsStringArray : public StringConsumer, public ClsBase {
public:
    static constexpr int32_t kClassId = 23;

    static ClsStringArray *createNew();
    ~ClsStringArray() override;

    bool Append(XString &text);
    bool Prepend(XString &text);
    bool InsertAt(int32_t index, XString &text);
    bool ReplaceAt(int32_t index, XString &text);
    bool RemoveAt(int32_t index);
    bool Remove(XString &text);
    bool Pop(XString &out);
    bool Clear();
    int32_t GetCount();
    int32_t GetLength() { return GetCount(); }
    bool StrAt(int32_t index, XString &out);
    bool GetString(int32_t index, XString &out) { return StrAt(index, out); }
    bool LastString(XString &out);
    int32_t GetStringLen(int32_t index);
    bool Contains(XString &text);
    int32_t FindStr(XString &text, int32_t start);
    int32_t FindFirstMatch(XString &pattern, int32_t start);
    void Sort(bool ascending);
    void Union(ClsStringArray &other);
    void Subtract(ClsStringArray &other);
    void SplitAndAppend(XString &text, XString &boundary);
    bool LoadFromText(XString &text);
    bool LoadFromFile(XString &path);
    bool LoadFromFile2(XString &path, XString &charset);
    bool SaveToText(XString &out);
    bool SaveToFile(XString &path);
    bool SaveToFile2(XString &path, XString &charset);
    bool SaveNthToFile(int32_t index, XString &path);
    bool Serialize(XString &out);
    bool AppendSerialized(XString &text);

    bool get_Unique() const { return m_unique; }
    void put_Unique(bool on) { m_unique = on; }
    bool get_Trim() const { return m_trim; }
    void put_Trim(bool on);
    bool get_Crlf() const { return m_crlf; }
    void put_Crlf(bool on);

    // Internal operations.
    bool appendBytes(const char *bytes, uint32_t n);
    bool appendString(const char *utf8);
    StringBuffer *sbAt(int32_t index);
    bool toString(XString &out) override;
    // Takes the list out of every setting (raw, not unique) and appends a copy
    // of the bytes as they are.
    bool appendSbRaw(const StringBuffer &sb);
    bool appendAnsi(const char *ansi);
    bool appendSbs(const ExtPtrArray &strings);
    // The UTF-8 text at the index, or null.
    const char *getCStr(int32_t index);
    bool getStringSb(int32_t index, StringBuffer &out);
    bool join(const char *separator, XString &out);
    // The first string of the list found inside the text, copied to out.
    bool findSubstringOf(const char *text, bool caseSensitive, StringBuffer &out);
    // As LoadFromFile, without logging a result.
    bool loadFromFileUtf8(const char *path, LogBase &log);

private:
    ClsStringArray();

    void prepareString(StringBuffer &sb) const;
    void prepareAll();
    // Adds a prepared string at index (negative: the end); takes ownership.
    bool addSb(int32_t index, StringBuffer *sb);
    bool insertString(int32_t index, XString &text);
    void removeAt(int32_t index);
    void removeString(const char *text, uint32_t n);
    bool contains(const char *text, uint32_t n) const;
    int32_t findStr(const char *text, uint32_t n, int32_t start) const;
    bool loadFromText(const char *text, uint32_t n, LogBase &log);
    void saveToText(StringBuffer &out);
    void clearAll();

    // Every string held, with its count: equal strings are counted, and a
    // match is a match of the text itself.
    bool seenAdd(const StringBuffer &sb);
    void seenRemove(const char *text, uint32_t n);
    uint32_t seenCount(const char *text, uint32_t n) const;

    bool m_raw = false;
    bool m_unique = false;
    bool m_trim = false;
    bool m_crlf = true;
    ExtPtrArray m_strings;
    std::unordered_map<std::string, uint32_t> m_seen;
};
