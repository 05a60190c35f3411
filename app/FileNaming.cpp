/*
 * Turns file list entries into file names and device paths. BuildFileName picks a name pattern
 * from an entry's country, type and kind, and InstalledSearchPath puts such a name into a device
 * folder and tests the joined path with IsUnderTopFolder. Both return nullopt for values that fail
 * the character checks, whereas an empty name only means that no pattern fits. Versions go through
 * WideToLong and VersionText, so the server's own digits are never copied into a name.
 */
#include "app/FileNaming.h"

#include "app/DeviceState.h"

#include <cwctype>

namespace {

constexpr int kMaxCodeLength = 16;
constexpr int kMaxNameLength = 64;

bool isCodeChar(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-';
}

// The texts are references, so an Entry is good only while the list's arrays stay unchanged.
struct Entry {
    const CString &wd, &ct, &type, &sub;
    int32_t version;
};

Entry entryAt(const FileList &list, int i)
{
    return {list.wdcode[i], list.ctcode[i], list.filetype[i], list.filetypesub[i], WideToLong(list.filemaxver[i])};
}

CString formatted(const wchar_t *format, const CString &a, const CString &version)
{
    CString text;
    text.Format(format, a.GetString(), version.GetString());
    return text;
}

} // namespace

int32_t WideToLong(const CString &text)
{
    const wchar_t *p = text.GetString();
    while (std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+')
        ++p;
    int64_t value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        // Holding the value at 2147483648 keeps the 64-bit product from overflowing however many
        // digits follow, and still lets -2147483648 come out exactly.
        if (value > INT32_MAX + int64_t(1))
            value = INT32_MAX + int64_t(1);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

CString VersionText(int32_t version, char modelDigit)
{
    CString text;
    // The width is a minimum: 12 becomes "012" or "0012", while 12345 keeps all its digits.
    text.Format(modelDigit == '2' ? L"%03d" : L"%04d", version);
    return text;
}

bool IsSafeCode(const CString &code)
{
    if (code.IsEmpty() || code.GetLength() > kMaxCodeLength)
        return false;
    for (int i = 0; i < code.GetLength(); ++i)
        if (!isCodeChar(code[i]))
            return false;
    return true;
}

bool IsSafeFileName(const CString &name)
{
    if (name.IsEmpty() || name.GetLength() > kMaxNameLength || name[0] == L'.' || name.Find(L"..") >= 0)
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (!isCodeChar(name[i]) && name[i] != L'.')
            return false;
    return true;
}

bool IsUnderTopFolder(const CString &path)
{
    CString top = DeviceTopPath(L"");
    // An empty top folder would be a prefix of every path, so it is refused first. The path must
    // also be longer than the folder, which guarantees that rest[0] exists below.
    if (top.IsEmpty() || path.GetLength() <= top.GetLength() || path.Left(top.GetLength()) != top)
        return false;
    CString rest = path.Mid(top.GetLength());
    return rest.Find(L'/') < 0 && rest.Find(L"..") < 0 && rest.Find(L"\\\\") < 0 && rest[0] != L'\\';
}

std::optional<CString> BuildFileName(const FileList &list, int index, char modelDigit)
{
    Entry e = entryAt(list, index);
    CString version = VersionText(e.version, modelDigit);
    // World, font and icon names are built from fixed words and the version alone, so they are
    // returned before the codes are checked.
    if (e.wd == L"WOR") {
        if (e.sub == L"S")
            return L"Wld_List." + version;
        if (e.sub == L"L")
            return L"World_L." + version;
        return CString();
    }
    if (e.sub == L"T")
        return modelDigit == '2' ? L"Font." + version : CString();
    if (e.sub == L"I" && e.type == L"C")
        return L"IconRes." + version;
    // Firmware is recognised by its kind whatever its type, so it is kept out of the course files
    // here. A course file "KOR", "01", "L" of version 12 becomes "KOR01_L.012" on model 2.
    bool course = e.sub != L"F" && (e.type == L"V" || e.type == L"L");
    bool common = e.type == L"C" && (e.sub == L"S" || e.sub == L"L");
    if (e.sub != L"F" && !course && !common)
        return CString();
    if (!IsSafeCode(e.wd) || (course && !IsSafeCode(e.ct)))
        return std::nullopt;
    if (e.sub == L"F")
        return formatted(L"%s_FW.%s", e.wd, version);
    if (course)
        return e.wd + e.ct + L"_" + e.type + L"." + version;
    return formatted(e.sub == L"S" ? L"%s_List.%s" : L"%s_L.%s", e.wd, version);
}

std::optional<CString> InstalledSearchPath(const FileList &list, int index, const CString &fileName,
                                           const CString &currentCountry)
{
    const CString &wd = list.wdcode[index], &sub = list.filetypesub[index];
    // The firmware path is built from the country code, so its file name is not checked. For other
    // kinds an empty name passes and gives a path that ends at the folder.
    bool nameUsed = sub != L"F";
    if (nameUsed && !fileName.IsEmpty() && !IsSafeFileName(fileName))
        return std::nullopt;
    CString relative;
    // The kind is tested before the country, so a world font or icon file goes to its own folder
    // and not to DB.
    if (sub == L"F") {
        if (!IsSafeCode(wd))
            return std::nullopt;
        relative = L"App\\" + wd + L"_FW.bin";
    } else if (sub == L"I") {
        relative = L"Image\\" + fileName;
    } else if (sub == L"T") {
        relative = L"Font\\" + fileName;
    } else if (wd == L"WOR") {
        relative = L"DB\\" + fileName;
    } else {
        if (!IsSafeCode(currentCountry))
            return std::nullopt;
        relative = L"DB\\" + currentCountry + L"\\" + fileName;
    }
    CString path = DeviceTopPath(relative);
    if (path.IsEmpty() || !IsUnderTopFolder(path))
        return std::nullopt;
    return path;
}

CString DescribeEntry(const FileList &list, int index)
{
    CString text = list.wdcode[index] + L"/" + list.ctcode[index] + L"/" + list.filetype[index] + L"/" +
                   list.filetypesub[index];
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::iswprint(static_cast<wint_t>(text[i])))
            text.SetAt(i, L'?');
    return text.GetLength() > 48 ? text.Left(48) + L"..." : text;
}
