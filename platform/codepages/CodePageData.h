// The stored mapping lists of the code pages (generated, see tools/gen_codepages.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace codepagedata {

struct StoredPage {
    int32_t codePage;
    const char *stored; // storage flag, then base64 of the mapping list
};

// Sorted by code page.
extern const StoredPage kStoredPages[];
extern const size_t kNumStoredPages;
// Difference list of 10001, applied on top of the list of 932.
extern const char *const kMacJapaneseDifferences;
// 376 Shift-JIS codes (752 bytes) for the ISO-2022-JP rows 0x79..0x7C, plain base64.
extern const char *const kIbmExtensionBase64;

} // namespace codepagedata
