// Sorts UTF-16 units into script counters and suggests a code page that could hold the text.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"

class _zdCharset;

class UnicodeInfo {
public:
    enum : int {
        kLatin1 = 0, kGreek, kHebrew, kArabic, kJapanese, kKorean, kChinese, kThai, kCyrillic, kCentralEuropean,
        kAscii, kVietnamese, kDevanagari, kSinhala = 21, kLao, kTibetan, kMyanmar, kGeorgian, kUnknown,
        kNumCounters
    };

    UnicodeInfo() = default;
    virtual ~UnicodeInfo() = default;

    void countScripts(const uint16_t *units, int count, const void *unused);
    int getCount(int index) const { return (index >= 0 && index < kNumCounters) ? m_counts[index] : 0; }
    int total() const { return m_total; }
    // Sets out to the suggested code page, or empties it.
    void suggestCharset(_zdCharset &out, const char *preferredCharset, LogBase &log) const;

private:
    static int counterOf(uint16_t unit);

    int m_total = 0;
    int m_counts[kNumCounters] = {};
};
