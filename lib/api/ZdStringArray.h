// The public string list: a narrow wrapper over one ClsStringArray, an
// ordered list with Unique, Trim and Crlf switches, text and file forms and
// a serialised form. Without a live list every member answers false, 0, -1,
// null or nothing. Char forms are null when their method fails.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsStringArray;
class ZdTask;

class ZdStringArray : public ZdMultiByteBase {
public:
    // Holds a new empty list.
    ZdStringArray();
    ~ZdStringArray() override = default;

    static ZdStringArray *createNew();
    // Adopts the list's reference; null or the held one changes nothing.
    void attachImpl(ClsStringArray *impl);
    // Takes the list a finished asynchronous call left in the task; false
    // (the held list kept) when there is none.
    bool adoptTaskResult(ZdTask &task);
    // Does nothing for a list; kept for the frame.
    void resetContent();

    // --- Switches and size ---
    int get_Count();
    int get_Length();
    bool get_Crlf();
    // Converts the line ends of every stored string at once.
    void put_Crlf(bool crlf);
    bool get_Trim();
    // Reprocesses every stored string at once.
    void put_Trim(bool trim);
    bool get_Unique();
    void put_Unique(bool unique);

    // --- Adding and removing ---
    // True also when Unique drops a string already present.
    bool Append(const char *str);
    bool AppendSerialized(const char *text);
    void Clear();
    void InsertAt(int index, const char *str);
    void Prepend(const char *str);
    void Remove(const char *str);
    bool RemoveAt(int index);
    void ReplaceAt(int index, const char *str);
    bool Pop(ZdString &out);
    const char *pop();
    void SplitAndAppend(const char *text, const char *boundary);
    // Removes every string that other holds.
    void Subtract(ZdStringArray &other);
    // Appends other's strings by this list's rules.
    void Union(ZdStringArray &other);
    void Sort(bool ascending);

    // --- Searching and reading; these leave the last-call flag false ---
    bool Contains(const char *str);
    // -1 when none is found.
    int FindStr(const char *str, int firstIndex);
    // Wildcard pattern; -1 when none is found.
    int FindFirstMatch(const char *pattern, int firstIndex);
    // 0 out of range, -1 without a list.
    int GetStringLength(int index);
    bool GetString(int index, ZdString &out);
    const char *getString(int index);
    const char *string(int index) { return getString(index); }
    bool StrAt(int index, ZdString &out);
    const char *strAt(int index);
    bool LastString(ZdString &out);
    const char *lastString();

    // --- Text, files and the serialised form ---
    void LoadFromText(const char *text);
    bool LoadFromFile(const char *path);
    bool LoadFromFile2(const char *path, const char *charset);
    bool SaveToText(ZdString &out);
    const char *saveToText();
    bool SaveToFile(const char *path);
    bool SaveToFile2(const char *path, const char *charset);
    bool SaveNthToFile(int index, const char *path);
    // Comma-separated base64 entries.
    bool Serialize(ZdString &out);
    const char *serialize();
};
