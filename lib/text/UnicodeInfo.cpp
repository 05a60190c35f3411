#include "text/UnicodeInfo.h"

#include "text/ZdCharset.h"

namespace {

constexpr int kNeutral = -1;

bool isWindows1252Extra(uint16_t u)
{
    switch (u) {
    case 0x0152: case 0x0153: case 0x0160: case 0x0161: case 0x0178: case 0x0192: case 0x02C6: case 0x02DC:
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201A: case 0x201C: case 0x201D: case 0x201E:
    case 0x2020: case 0x2021: case 0x2022: case 0x2026: case 0x2030: case 0x2039: case 0x203A: case 0x2122:
        return true;
    default:
        return false;
    }
}

struct Range {
    uint16_t low, high;
    int counter;
};

// Checked in order; the Latin-1 extras are tested before these.
const Range kRanges[] = {
    {0x0000, 0x007F, UnicodeInfo::kAscii},
    {0x0080, 0x00FF, UnicodeInfo::kLatin1},
    {0x0100, 0x02FF, UnicodeInfo::kCentralEuropean},
    {0x0370, 0x03FF, UnicodeInfo::kGreek},
    {0x0400, 0x04FF, UnicodeInfo::kCyrillic},
    {0x0590, 0x05FF, UnicodeInfo::kHebrew},
    {0x0600, 0x06FF, UnicodeInfo::kArabic},
    {0x0E00, 0x0E7F, UnicodeInfo::kThai},
    {0x0E80, 0x0EFF, UnicodeInfo::kLao},
    {0x0F00, 0x0FFF, UnicodeInfo::kTibetan},
    {0x1000, 0x109F, UnicodeInfo::kMyanmar},
    {0x10A0, 0x10FF, UnicodeInfo::kGeorgian},
    {0x1100, 0x11FF, UnicodeInfo::kKorean},
    {0x1E00, 0x1EFF, UnicodeInfo::kVietnamese},
    {0x25A0, 0x26FF, kNeutral},
    {0x2F00, 0x2FDF, UnicodeInfo::kJapanese},
    {0x3000, 0x303F, kNeutral},
    {0x3040, 0x30FF, UnicodeInfo::kJapanese},
    {0x3200, 0x32FF, kNeutral},
    {0x3400, 0x4DBF, UnicodeInfo::kChinese},
    {0x4E00, 0x9FAF, UnicodeInfo::kChinese},
    {0xAC00, 0xD7AF, UnicodeInfo::kKorean},
    {0xFE20, 0xFE6F, kNeutral},
    {0xFF00, 0xFFEF, kNeutral},
};

} // namespace

int UnicodeInfo::counterOf(uint16_t u)
{
    if (isWindows1252Extra(u))
        return kLatin1;
    if (u >= 0x0900 && u <= 0x0DFF)
        return kDevanagari + (u - 0x0900) / 128;
    for (const auto &r : kRanges)
        if (u >= r.low && u <= r.high)
            return r.counter;
    return kUnknown;
}

void UnicodeInfo::countScripts(const uint16_t *units, int count, const void *)
{
    m_total = count;
    for (int &c : m_counts)
        c = 0;
    if (!units)
        return;
    for (int i = 0; i < count; ++i) {
        const int counter = counterOf(units[i]);
        if (counter != kNeutral)
            ++m_counts[counter];
    }
}

void UnicodeInfo::suggestCharset(_zdCharset &out, const char *preferredCharset, LogBase &log) const
{
    if (preferredCharset) {
        // A preferred charset wins whenever it names a page.
        _zdCharset preferred;
        log.logData("preferredCharset", preferredCharset);
        if (preferred.setByName(preferredCharset) && preferred.getCodePage()) {
            log.logDataLong("preferredCodePage", preferred.getCodePage());
            out.setByCodePage(preferred.getCodePage());
            return;
        }
    }
    const int ascii = m_counts[kAscii], latin = m_counts[kLatin1], ce = m_counts[kCentralEuropean];
    if (m_total == 0 || ascii == m_total) {
        out.clear();
        return;
    }
    if (ascii + latin == m_total)
        return out.setByCodePage(28591);
    if (ascii + latin + ce == m_total)
        return out.setByCodePage(28592);
    if (log.m_verboseLogging) {
        LogContextExitor ctx(log, "SuggestCharset");
        const struct {
            const char *tag;
            int index;
        } logged[] = {{"NumChinese", kChinese}, {"NumJapanese", kJapanese}, {"NumLatin1", kLatin1},
                      {"NumGreek", kGreek}, {"NumHebrew", kHebrew}, {"NumArabic", kArabic}, {"NumThai", kThai},
                      {"NumCyrillic", kCyrillic}, {"NumCentralEuropean", kCentralEuropean}, {"NumAscii", kAscii},
                      {"NumUnknown", kUnknown}};
        for (const auto &l : logged)
            if (m_counts[l.index])
                log.logDataLong(l.tag, m_counts[l.index]);
    }
    const struct {
        int index;
        int32_t codePage;
    } scripts[] = {{kJapanese, 932}, {kKorean, 949}, {kChinese, 936}, {kHebrew, 28598},
                   {kArabic, 28596}, {kCyrillic, 28595}, {kGreek, 28597}, {kThai, 874}};
    int distinct = 0;
    for (int index : {kGreek, kHebrew, kArabic, kCyrillic, kKorean, kThai, kJapanese})
        distinct += m_counts[index] != 0;
    if (distinct >= 2)
        return out.setByCodePage(65001);
    for (const auto &s : scripts)
        if (m_counts[s.index])
            return out.setByCodePage((latin || ce) ? 65001 : s.codePage);
    out.setByCodePage(65001);
}
