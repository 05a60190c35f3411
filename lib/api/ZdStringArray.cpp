#include "api/ZdStringArray.h"

#include <new>

#include "api/WrapperCalls.h"
#include "text/ClsStringArray.h"

using List = ClsStringArray;

ZdStringArray::ZdStringArray() { m_core.attach(List::createNew()); }

ZdStringArray *ZdStringArray::createNew() { return new (std::nothrow) ZdStringArray(); }

void ZdStringArray::attachImpl(ClsStringArray *impl) { m_core.attach(impl); }

bool ZdStringArray::adoptTaskResult(ZdTask &task) { return adoptTaskObject(task, List::kClassId); }

void ZdStringArray::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Switches and size ---

int ZdStringArray::get_Count() { return getValue<&List::GetCount>(*this); }
int ZdStringArray::get_Length() { return getValue<&List::GetLength>(*this); }
bool ZdStringArray::get_Crlf() { return getValue<&List::get_Crlf>(*this); }
void ZdStringArray::put_Crlf(bool crlf) { putValue<&List::put_Crlf>(*this, crlf); }
bool ZdStringArray::get_Trim() { return getValue<&List::get_Trim>(*this); }
void ZdStringArray::put_Trim(bool trim) { putValue<&List::put_Trim>(*this, trim); }
bool ZdStringArray::get_Unique() { return getValue<&List::get_Unique>(*this); }
void ZdStringArray::put_Unique(bool unique) { putValue<&List::put_Unique>(*this, unique); }

// --- Adding and removing ---

bool ZdStringArray::Append(const char *str) { return callFlag<&List::Append>(*this, str); }
bool ZdStringArray::AppendSerialized(const char *text) { return callFlag<&List::AppendSerialized>(*this, text); }
void ZdStringArray::Clear() { callDone<&List::Clear>(*this); }
void ZdStringArray::InsertAt(int index, const char *str) { callDone<&List::InsertAt>(*this, index, str); }
void ZdStringArray::Prepend(const char *str) { callDone<&List::Prepend>(*this, str); }
void ZdStringArray::Remove(const char *str) { callDone<&List::Remove>(*this, str); }
bool ZdStringArray::RemoveAt(int index) { return callKept<&List::RemoveAt>(*this, false, index); }
void ZdStringArray::ReplaceAt(int index, const char *str) { callDone<&List::ReplaceAt>(*this, index, str); }
bool ZdStringArray::Pop(ZdString &out) { return callText<&List::Pop>(*this, out); }
const char *ZdStringArray::pop() { return textRing<&List::Pop>(*this); }

void ZdStringArray::SplitAndAppend(const char *text, const char *boundary)
{
    callDone<&List::SplitAndAppend>(*this, text, boundary);
}

void ZdStringArray::Subtract(ZdStringArray &other) { callDone<&List::Subtract>(*this, other); }
void ZdStringArray::Union(ZdStringArray &other) { callDone<&List::Union>(*this, other); }
void ZdStringArray::Sort(bool ascending) { callDone<&List::Sort>(*this, ascending); }

// --- Searching and reading ---

bool ZdStringArray::Contains(const char *str) { return callKept<&List::Contains>(*this, false, str); }
int ZdStringArray::FindStr(const char *str, int firstIndex) { return callKept<&List::FindStr>(*this, -1, str, firstIndex); }

int ZdStringArray::FindFirstMatch(const char *pattern, int firstIndex)
{
    return callKept<&List::FindFirstMatch>(*this, -1, pattern, firstIndex);
}

int ZdStringArray::GetStringLength(int index) { return callKept<&List::GetStringLen>(*this, -1, index); }
bool ZdStringArray::GetString(int index, ZdString &out) { return callText<&List::GetString>(*this, out, index); }
const char *ZdStringArray::getString(int index) { return textRing<&List::GetString>(*this, index); }
bool ZdStringArray::StrAt(int index, ZdString &out) { return callText<&List::StrAt>(*this, out, index); }
const char *ZdStringArray::strAt(int index) { return textRing<&List::StrAt>(*this, index); }
bool ZdStringArray::LastString(ZdString &out) { return callText<&List::LastString>(*this, out); }
const char *ZdStringArray::lastString() { return textRing<&List::LastString>(*this); }

// --- Text, files and the serialised form ---

void ZdStringArray::LoadFromText(const char *text) { callDone<&List::LoadFromText>(*this, text); }
bool ZdStringArray::LoadFromFile(const char *path) { return callFlag<&List::LoadFromFile>(*this, path); }

bool ZdStringArray::LoadFromFile2(const char *path, const char *charset)
{
    return callFlag<&List::LoadFromFile2>(*this, path, charset);
}

bool ZdStringArray::SaveToText(ZdString &out) { return callText<&List::SaveToText>(*this, out); }
const char *ZdStringArray::saveToText() { return textRing<&List::SaveToText>(*this); }
bool ZdStringArray::SaveToFile(const char *path) { return callFlag<&List::SaveToFile>(*this, path); }

bool ZdStringArray::SaveToFile2(const char *path, const char *charset)
{
    return callFlag<&List::SaveToFile2>(*this, path, charset);
}

bool ZdStringArray::SaveNthToFile(int index, const char *path) { return callFlag<&List::SaveNthToFile>(*this, index, path); }
bool ZdStringArray::Serialize(ZdString &out) { return callText<&List::Serialize>(*this, out); }
const char *ZdStringArray::serialize() { return textRing<&List::Serialize>(*this); }
