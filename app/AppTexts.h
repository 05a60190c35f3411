#pragma once
// The texts of the dialog in its interface languages. Captions know four
// languages; the country prompt, the update list and the time-sync lines know
// Korean and Japanese, and show English for every other language.
#include "platform/mfc/AfxDefs.h"

#include <span>

enum class CaptionLanguage { English, Korean, Japanese, Chinese };

// "Korean", "Japanese", "Chinese" (exact, case-sensitive); anything else English.
CaptionLanguage CaptionLanguageOf(const wchar_t *languageName);

struct CaptionRow {
    UINT controlId;
    const wchar_t *text[4]; // by CaptionLanguage
};

std::span<const CaptionRow> CaptionTable();
const wchar_t *CaptionText(const CaptionRow &row, CaptionLanguage language);
// The language radio button checked with a language's captions.
UINT CaptionRadioId(CaptionLanguage language);

enum class UpdateLine { Firmware, IconResource, Font, World, Country, NothingToUpdate };

const wchar_t *UpdateLineText(const wchar_t *osLanguage, UpdateLine line);
// "%d": the number of course files to update; the same in every language.
inline constexpr const wchar_t *kCourseCountFormat = L"골프장 정보 업데이트할 파일 갯수 : %d";
// "%s": what the server sent for an entry that cannot name a device file.
const wchar_t *SkippedEntryFormat(const wchar_t *osLanguage);

const wchar_t *CountryPromptText(const wchar_t *osLanguage);
const wchar_t *TimeSyncDoneText(const wchar_t *osLanguage);
const wchar_t *TimeSyncNotSetText(const wchar_t *osLanguage);

// The download messages: the failure and count texts follow the language chosen
// with the radio buttons, the no-file text the OS language ("%d": the count).
const wchar_t *DownloadFailedText(const wchar_t *chosenLanguage);
const wchar_t *DownloadedCountFormat(const wchar_t *chosenLanguage);
const wchar_t *NoFilesToDownloadText(const wchar_t *osLanguage);
// A new version that does not fit on the device even without its old one:
// "%s" the device path, the bytes it needs, the bytes that could be free.
const wchar_t *DeviceFullFormat(const wchar_t *chosenLanguage);
