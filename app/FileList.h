#pragma once
// The file list of one country as the update server sends it (TX0054, array
// "FileList"): seven parallel arrays, entry i of each from the i-th object.
#include "platform/mfc/CStringArray.h"

#include <cstddef>
#include <string_view>

struct FileList {
    CStringArray wdcode;      // country code of the file ("WOR" for world files)
    CStringArray ctcode;      // course (region) code
    CStringArray filetype;    // "L" or "V" course files, "C" common files
    CStringArray filetypesub; // kind of a common file: F firmware, T font, I icons, S list, L layout
    CStringArray filepath;    // server path before the file name in its URL
    CStringArray filemaxver;  // newest version, decimal
    CStringArray verdiff;     // change note

    void Clear();
    int Count() const { return wdcode.GetSize(); }
};

// The largest answer of the update server that is read (the requests' response
// limit); a larger one counts as no answer, so a hostile server cannot exhaust memory.
inline constexpr size_t kMaxAnswerBytes = size_t(16) << 20;

// Clears the list and reads the seven members. False, with the list left empty,
// for an answer above kMaxAnswerBytes or objects that lack members (the
// arrays would no longer line up).
bool ReadFileListAnswer(std::string_view answer, FileList &list);

// The country list (TX0050, array "countryList"): names and codes, in answer order.
bool ReadCountryListAnswer(std::string_view answer, CStringArray &names, CStringArray &codes);

// The change notes of one course file (TX0055): "verdiff" values appended to the
// texts, then every text that is a single blank removed.
bool ReadVersionDiffAnswer(std::string_view answer, CStringArray &texts);
