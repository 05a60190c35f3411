#include "platform/win32/Locale.h"

#include "platform/win32/LastError.h"

#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace win32 {

namespace {

constexpr uint32_t kErrorInsufficientBuffer = 122;

struct LanguageName {
    std::string_view code;
    const wchar_t *name;
};

constexpr LanguageName kLanguages[] = {
    {"ar", L"Arabic"},     {"cs", L"Czech"},      {"da", L"Danish"},     {"de", L"German"},
    {"el", L"Greek"},      {"en", L"English"},    {"es", L"Spanish"},    {"fi", L"Finnish"},
    {"fr", L"French"},     {"he", L"Hebrew"},     {"hu", L"Hungarian"},  {"id", L"Indonesian"},
    {"it", L"Italian"},    {"ja", L"Japanese"},   {"ko", L"Korean"},     {"nb", L"Norwegian"},
    {"nl", L"Dutch"},      {"no", L"Norwegian"},  {"pl", L"Polish"},     {"pt", L"Portuguese"},
    {"ru", L"Russian"},    {"sv", L"Swedish"},    {"th", L"Thai"},       {"tr", L"Turkish"},
    {"uk", L"Ukrainian"},  {"vi", L"Vietnamese"}, {"zh", L"Chinese"},
};

// "ko_KR.UTF-8@euro" -> "ko"
std::string_view languageCode(std::string_view localeName)
{
    size_t end = localeName.find_first_of("_.@");
    return localeName.substr(0, end);
}

} // namespace

std::wstring englishLanguageName(const std::string &localeName)
{
    std::string_view code = languageCode(localeName);
    for (const LanguageName &language : kLanguages)
        if (language.code == code)
            return language.name;
    return L"English";
}

std::string userLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

int GetLocaleInfoW(LCID, LCTYPE type, LPWSTR data, int cchData)
{
    if (type != LOCALE_SENGLANGUAGE || cchData < 0 || (cchData > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return 0;
    }
    std::wstring name = englishLanguageName(userLocaleName());
    int needed = static_cast<int>(name.size()) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    std::wmemcpy(data, name.c_str(), static_cast<size_t>(needed));
    return needed;
}

} // namespace win32
