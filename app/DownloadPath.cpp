#include "app/DownloadPath.h"

#include "app/DeviceState.h"
#include "app/FileNaming.h"

namespace {

DownloadTarget unsafe() { return {DownloadTarget::Kind::Unsafe, CString()}; }

// The relative place of an entry below the top folder; empty for no row.
CString relativePlace(const CString &wd, const CString &ct, const CString &type, const CString &sub,
                      const CString &version)
{
    if (type != L"C")
        return L"DB\\" + wd + L"\\" + wd + ct + L"_" + type + L"." + version;
    if (wd == L"WOR")
        return sub == L"L" ? L"DB\\World_L." + version : sub == L"S" ? L"DB\\Wld_List." + version : CString();
    if (sub == L"F")
        return L"App\\" + wd + L"_FW.bin";
    if (sub == L"I")
        return L"Image\\IconRes." + version;
    if (sub == L"T")
        return L"Font\\Font." + version;
    if (sub == L"L")
        return L"DB\\" + wd + L"\\" + wd + L"_L." + version;
    if (sub == L"S")
        return L"DB\\" + wd + L"\\" + wd + L"_List." + version;
    return CString();
}

} // namespace

DownloadTarget DownloadDevicePath(const FileList &list, int index, char modelDigit)
{
    if (index < 0 || index >= list.Count())
        return unsafe();
    const CString &wd = list.wdcode[index], &ct = list.ctcode[index], &type = list.filetype[index];
    const CString &sub = list.filetypesub[index];
    bool course = type != L"C";
    if (!IsSafeCode(wd) || (course && (!IsSafeCode(ct) || !IsSafeCode(type))))
        return unsafe();
    CString relative = relativePlace(wd, ct, type, sub, VersionText(WideToLong(list.filemaxver[index]), modelDigit));
    if (relative.IsEmpty())
        return {DownloadTarget::Kind::NoRow, CString()};
    CString path = DeviceTopPath(relative);
    if (path.IsEmpty() || !IsUnderTopFolder(path))
        return unsafe();
    return {DownloadTarget::Kind::Path, path};
}

bool IsSafeServerPath(const CString &serverPath)
{
    if (serverPath.IsEmpty() || serverPath[0] != L'/')
        return false;
    for (int i = 0; i < serverPath.GetLength(); ++i)
        if (serverPath[i] <= L' ' || serverPath[i] > L'~')
            return false;
    return true;
}
