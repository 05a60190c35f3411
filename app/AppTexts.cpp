#include "app/AppTexts.h"

#include "app/Resource.h"

#include <cwchar>

namespace {

constexpr CaptionRow kCaptions[] = {
    {IDC_GROUP_VERSION, {L"Version Info", L"버전정보", L"バージョン情報", L"版本信息"}},
    {IDC_GROUP_LANGUAGE, {L"Language Selection", L"선택언어", L"選択した言語", L"选择语言"}},
    {IDC_RADIO_ENGLISH, {L"English", L"영어", L"英語", L"英语"}},
    {IDC_RADIO_KOREAN, {L"Korean", L"한국어", L"韓国語", L"韓国"}},
    {IDC_RADIO_JAPANESE, {L"Japanese", L"일본어", L"日本", L"日本"}},
    {IDC_RADIO_CHINESE, {L"Chinese", L"중국어", L"中国", L"中国"}},
    {IDC_STATIC_COUNTRY, {L"Country", L"국가선택", L"国を選択", L"选择国家"}},
    {IDC_STATIC_FILELIST, {L"Server CC List:", L"업데이트 정보:", L"サーバーccリスト:", L"服务器CC名单:"}},
    {IDC_BUTTON_DOWNLOAD, {L"Download", L"다운로드", L"ダウンロード", L"下载"}},
    {IDC_BUTTON_TIME_SYNC, {L"Time Sync", L"시간동기화", L"時間同期化", L"时间同步"}},
    {IDOK, {L"Exit", L"종료", L"終了", L"结束"}},
    {IDC_STATIC_DETAIL, {L"Detail Info", L"상세 정보", L"Detail Info", L"Detail Info"}},
};

// Texts of the languages that the update list and the prompts know.
struct ListTexts {
    const wchar_t *korean;
    const wchar_t *japanese;
    const wchar_t *english;
};

constexpr ListTexts kUpdateLines[] = {
    {L"펌웨어 업데이트", L"パァ-ムウェア更新", L"Firmware Update"},
    {L"시스템파일 업데이트", L"システ厶ファイル更新", L"System File Update"},
    {L"폰트파일 업데이트", L"フォントファイル更新", L"Font File Update"},
    {L"세계정보파일 업데이트", L"世界情報ファイル更新", L"World Information Update"},
    {L"국가정보파일 업데이트", L"国情報ファイル更新", L"Country Information Update"},
    {L"업데이트할 파일이 없습니다.", L"更新するファイルがない", L"No Update Information"},
};

constexpr ListTexts kCountryPrompt = {L"국가를 선택하세요...", L"国を選択して下さい...", L"Please select country..."};
constexpr ListTexts kTimeSyncDone = {L"시간이 동기화 되었습니다", L"時間同期化の完了", L"Time Sync ... Done."};
constexpr ListTexts kTimeSyncNotSet = {L"시간 동기화 실패: 기기의 시계를 설정하지 못했습니다",
                                       L"時間同期化の失敗：機器の時計は設定されていません",
                                       L"Time Sync ... Failed. The device clock was not set."};
constexpr ListTexts kSkippedEntry = {L"잘못된 서버 항목을 건너뜀: %s", L"不正なサーバー項目をスキップ: %s",
                                     L"Skipped invalid server entry: %s"};
constexpr ListTexts kDownloadFailed = {L"다운로드에 실패했습니다. 프로그램 종료 후 다시 시도해 주세요.",
                                       L"ダウンロードに失敗しました。プログラム終了後、再度試みてください.",
                                       L"Fail to download. Please run this program again."};
constexpr ListTexts kDownloadedCount = {L"%d 파일이 다운로드 되었습니다.", L"Downloaded %d files.", L"Downloaded %d files."};
constexpr ListTexts kDeviceFull = {
    L"장치의 공간이 부족합니다. %s 파일에 %s 바이트가 필요하지만 %s 바이트만 비어 있습니다.",
    L"デバイスの空き容量が足りません。%s には %s バイトが必要ですが、空きは %s バイトです。",
    L"The device is full: %s needs %s bytes, but only %s bytes are free."};
constexpr ListTexts kNoFilesToDownload = {L"다운로드할 파일이 없습니다.", L"No files to download.", L"No files to download."};

const wchar_t *pick(const ListTexts &texts, const wchar_t *osLanguage)
{
    switch (CaptionLanguageOf(osLanguage)) {
    case CaptionLanguage::Korean: return texts.korean;
    case CaptionLanguage::Japanese: return texts.japanese;
    default: return texts.english;
    }
}

} // namespace

CaptionLanguage CaptionLanguageOf(const wchar_t *languageName)
{
    const wchar_t *name = languageName ? languageName : L"";
    if (std::wcscmp(name, L"Korean") == 0)
        return CaptionLanguage::Korean;
    if (std::wcscmp(name, L"Japanese") == 0)
        return CaptionLanguage::Japanese;
    if (std::wcscmp(name, L"Chinese") == 0)
        return CaptionLanguage::Chinese;
    return CaptionLanguage::English;
}

std::span<const CaptionRow> CaptionTable() { return kCaptions; }

const wchar_t *CaptionText(const CaptionRow &row, CaptionLanguage language)
{
    return row.text[static_cast<int>(language)];
}

UINT CaptionRadioId(CaptionLanguage language)
{
    switch (language) {
    case CaptionLanguage::Korean: return IDC_RADIO_KOREAN;
    case CaptionLanguage::Japanese: return IDC_RADIO_JAPANESE;
    case CaptionLanguage::Chinese: return IDC_RADIO_CHINESE;
    case CaptionLanguage::English: break;
    }
    return IDC_RADIO_ENGLISH;
}

const wchar_t *UpdateLineText(const wchar_t *osLanguage, UpdateLine line)
{
    return pick(kUpdateLines[static_cast<int>(line)], osLanguage);
}

const wchar_t *SkippedEntryFormat(const wchar_t *osLanguage) { return pick(kSkippedEntry, osLanguage); }

const wchar_t *CountryPromptText(const wchar_t *osLanguage) { return pick(kCountryPrompt, osLanguage); }

const wchar_t *TimeSyncDoneText(const wchar_t *osLanguage) { return pick(kTimeSyncDone, osLanguage); }

const wchar_t *TimeSyncNotSetText(const wchar_t *osLanguage) { return pick(kTimeSyncNotSet, osLanguage); }

const wchar_t *DownloadFailedText(const wchar_t *chosenLanguage) { return pick(kDownloadFailed, chosenLanguage); }

const wchar_t *DownloadedCountFormat(const wchar_t *chosenLanguage) { return pick(kDownloadedCount, chosenLanguage); }

const wchar_t *DeviceFullFormat(const wchar_t *chosenLanguage) { return pick(kDeviceFull, chosenLanguage); }

const wchar_t *NoFilesToDownloadText(const wchar_t *osLanguage) { return pick(kNoFilesToDownload, osLanguage); }
