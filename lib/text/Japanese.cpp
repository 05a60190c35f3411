/*
 * Converts Japanese text between Shift_JIS, EUC-JP and ISO-2022-JP one code at a time, with the
 * 7-bit JIS pair as the meeting point; EUC-JP is that pair plus 0x80. The ISO-2022-JP directions
 * also carry a mode through the loop, because there the meaning of a byte depends on the escapes
 * before it. Half-width katakana that must be widened go through halfToFullWidth, which may use up
 * a following sound mark, so its callers add the returned count to their position. A double-byte
 * code cut off by the end of the input is dropped.
 */
#include "text/Japanese.h"

#include "text/CodePageTables.h"
#include "text/TextStage.h"

namespace {

using Stage = TextStage<200>;

constexpr unsigned char kEsc = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;
constexpr int kShiftJisInput = 5, kEucJpInput = 4;
const unsigned char kToKanji[3] = {kEsc, '$', 'B'};
const unsigned char kToAscii[3] = {kEsc, '(', 'B'};

// Full-width Shift_JIS code of each half-width katakana 0xA1..0xDF.
const uint16_t kFullWidth[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344,
    0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343,
    0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354,
    0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367,
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377,
    0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388,
    0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

constexpr unsigned kIbmCodes = 376;

// Two JIS rows share one lead byte: the odd row takes the trail bytes up to 0x9E, the even row
// those from 0x9F. So 0x24 0x22 gives 0x12 + 0x70 = 0x82 and 0x22 + 0x7E = 0xA0. From j2 0x60 the
// offset grows by one to step over the trail byte 0x7F.
void jisToShiftJis(int j1, int j2, unsigned char &s1, unsigned char &s2)
{
    s1 = static_cast<unsigned char>(((j1 + 1) >> 1) + (j1 < 0x5F ? 0x70 : 0xB0));
    s2 = static_cast<unsigned char>(j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E));
}

// Inverse of jisToShiftJis: a trail below 0x9F means the odd row, hence the 1 taken off. 0x82 0xA0
// gives 0x24 0x22 again.
void shiftJisToJis(int s1, int s2, unsigned char &j1, unsigned char &j2)
{
    j1 = static_cast<unsigned char>(2 * (s1 - (s1 < 0xA0 ? 0x70 : 0xB0)) - (s2 < 0x9F ? 1 : 0));
    j2 = static_cast<unsigned char>(s2 - (s2 < 0x9F ? (s2 < 0x80 ? 0x1F : 0x20) : 0x7E));
}

// 0xEF is the last lead byte whose two rows, 0x7D and 0x7E, still fit into 7-bit JIS.
bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool isHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// Index of the Shift_JIS code in the IBM extension table; -1 when absent.
int ibmIndexOf(unsigned char s1, unsigned char s2)
{
    const unsigned char *table = getIbmExtensionTable();
    if (!table)
        return -1;
    // The table holds two bytes for each code, lead byte first.
    for (unsigned i = 0; i < kIbmCodes; ++i)
        if (table[2 * i] == s1 && table[2 * i + 1] == s2)
            return static_cast<int>(i);
    return -1;
}

// Writes a JIS pair in kanji mode, entering it first when needed.
void putKanji(Stage &stage, bool &kanji, unsigned char j1, unsigned char j2)
{
    // The caller owns the kanji flag and passes the same one to leaveKanji, so a run of pairs gets
    // one escape in front and one behind.
    if (!kanji)
        stage.putBytes(kToKanji, 3);
    kanji = true;
    stage.put(j1);
    stage.put(j2);
}

// Does nothing in ASCII mode, so it can be called before each single byte and once more at the
// end.
void leaveKanji(Stage &stage, bool &kanji)
{
    if (kanji)
        stage.putBytes(kToAscii, 3);
    kanji = false;
}

void putShiftJisAsJis(Stage &stage, bool &kanji, int s1, int s2)
{
    unsigned char j1, j2;
    shiftJisToJis(s1, s2, j1, j2);
    putKanji(stage, kanji, j1, j2);
}

} // namespace

const unsigned char *Japanese::ibmExtensionTable() { return getIbmExtensionTable(); }

// Peeks at the next character for a sound mark, maps c1 through the table, then adjusts the trail
// byte for the mark. c1 must be in 0xA1..0xDF, which gives the table indexes 0..62.
int Japanese::halfToFullWidth(const unsigned char *next, uint32_t nextCount, int &c1, int &c2, int inputKind)
{
    int consumed = 0;
    unsigned char mark = 0;
    // A sound mark is one byte in Shift_JIS but two in EUC-JP, where 0x8E precedes it.
    if (inputKind == kShiftJisInput && next && nextCount >= 1) {
        mark = next[0];
        consumed = 1;
    } else if (inputKind == kEucJpInput && next && nextCount >= 2 && next[0] == 0x8E) {
        mark = next[1];
        consumed = 2;
    }
    // The katakana that can be voiced: U, then the K, S and T rows, then the H row. Only the H row
    // also takes the semi-voiced mark.
    const bool voicedFits = c1 == 0xB3 || (c1 >= 0xB6 && c1 <= 0xC4) || (c1 >= 0xCA && c1 <= 0xCE);
    const bool voiced = mark == 0xDE && voicedFits;
    const bool semiVoiced = mark == 0xDF && c1 >= 0xCA && c1 <= 0xCE;
    // A mark that does not fit is left for the caller, whose next round converts it as a character
    // of its own.
    if (!voiced && !semiVoiced)
        consumed = 0;
    const uint16_t code = kFullWidth[(c1 - 0xA1) & 0x3F];
    c1 = code >> 8;
    c2 = code & 0xFF;
    if (voiced) {
        // A voiced form directly follows its plain one: 0xB6 maps to 0x834A and with 0xDE becomes
        // 0x834B. U is the exception, going from 0x8345 to 0x8394.
        if ((c2 >= 0x4A && c2 <= 0x67) || (c2 >= 0x6E && c2 <= 0x7A))
            ++c2;
        else if (c1 == 0x83 && c2 == 0x45)
            c2 = 0x94;
    } else if (semiVoiced && c2 >= 0x6E && c2 <= 0x7A) {
        // In the H row the order is plain, voiced, semi-voiced, so 0xCA with 0xDF goes from 0x836E
        // to 0x8370.
        c2 += 2;
    }
    return consumed;
}

void Japanese::shiftJisToIso2022Jp(const unsigned char *in, uint32_t count, DataBuffer &out, LogBase &)
{
    if (!in || !count)
        return;
    Stage stage(out);
    bool kanji = false;
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        const bool hasNext = i + 1 < count;
        if (b == '\r' || b == '\n') {
            // The return to ASCII must come before the line end, so that the next line starts in
            // ASCII.
            leaveKanji(stage, kanji);
            stage.put(b);
            ++i;
        } else if (isLead(b)) {
            // Leaves the loop, not the function, so that the closing escape below is still
            // written.
            if (!hasNext)
                break;
            const unsigned char t = in[i + 1];
            if (t >= 0x40 && t <= 0xFC) {
                putShiftJisAsJis(stage, kanji, b, t);
            } else {
                stage.put(b);
                stage.put(t);
            }
            i += 2;
        } else if (b >= 0xFA && b <= 0xFC) {
            if (!hasNext)
                break;
            const int index = ibmIndexOf(b, in[i + 1]);
            if (index >= 0) {
                // The 376 codes fill four rows of 94 cells, 0x79 to 0x7C. Index 100 is 94 + 6 and
                // gives 0x7A 0x27.
                putKanji(stage, kanji, static_cast<unsigned char>(0x79 + index / 94),
                         static_cast<unsigned char>(0x21 + index % 94));
            } else {
                stage.put(b);
                stage.put(in[i + 1]);
            }
            i += 2;
        } else if (isHalfWidthKana(b)) {
            int c1 = b, c2 = 0;
            // At the end of the input the count passed is 0, and halfToFullWidth then reads
            // nothing through the pointer.
            const int used = halfToFullWidth(in + i + 1, count - i - 1, c1, c2, kShiftJisInput);
            putShiftJisAsJis(stage, kanji, c1, c2);
            i += 1 + static_cast<uint32_t>(used);
        } else if (kanji && b >= 0x81) {
            // 0xA0, 0xF0..0xF9 and 0xFD..0xFF in kanji mode start a pair too.
            if (!hasNext)
                break;
            putShiftJisAsJis(stage, kanji, b, in[i + 1]);
            i += 2;
        } else {
            leaveKanji(stage, kanji);
            stage.put(b);
            ++i;
        }
    }
    leaveKanji(stage, kanji);
}

void Japanese::iso2022JpToShiftJis(const unsigned char *in, uint32_t count, DataBuffer &out, LogBase &)
{
    if (!in || !count)
        return;
    Stage stage(out);
    bool kanji = false, katakana = false, shiftedOut = false;
    const unsigned char *ibm = nullptr;
    uint32_t i = 0;
    while (i < count) {
        const unsigned char b = in[i];
        if (b == kEsc) {
            // A run of ESC bytes counts as one.
            while (i < count && in[i] == kEsc)
                ++i;
            if (i + 1 >= count)
                return;
            const unsigned char kind = in[i], what = in[i + 1];
            // Both kanji designators lead to the same mode and the same arithmetic.
            if (kind == '$' && (what == 0x40 || what == 'B')) {
                kanji = true;
                katakana = false;
                i += 2;
            } else if (kind == '(' && (what == 'B' || what == 'J' || what == 'I')) {
                // "I" selects half-width katakana; "B" and "J" both select plain single bytes.
                katakana = what == 'I';
                kanji = false;
                i += 2;
            } else {
                // An unknown sequence is skipped without changing the mode.
                i += (kind == '$' || kind == '(') ? 2 : 1;
            }
        } else if (b == kShiftIn && shiftedOut) {
            // Shift In acts only after a Shift Out; otherwise the branches below treat it as data.
            kanji = katakana = shiftedOut = false;
            ++i;
        } else if (b == '\r' || b == '\n') {
            // A line end cancels kanji mode, while katakana mode lasts on into the next line.
            if (kanji)
                kanji = katakana = false;
            stage.put(b);
            ++i;
        } else if (kanji) {
            if (i + 1 >= count)
                return;
            const unsigned char j1 = in[i], j2 = in[i + 1];
            // Undoes the row split of shiftJisToIso2022Jp: 0x7A 0x27 gives 94 + 6 = 100. The
            // highest index is 3 * 94 + 93 = 375, the last code. If the table is null, the
            // arithmetic below serves these rows as well.
            if (j1 >= 0x79 && j1 <= 0x7C && j2 >= 0x21 && j2 <= 0x7E && (ibm || (ibm = getIbmExtensionTable()))) {
                const unsigned index = (j1 - 0x79u) * 94u + (j2 - 0x21u);
                stage.put(ibm[2 * index]);
                stage.put(ibm[2 * index + 1]);
            } else {
                unsigned char s1, s2;
                jisToShiftJis(j1, j2, s1, s2);
                stage.put(s1);
                stage.put(s2);
            }
            i += 2;
        } else if (katakana) {
            // Katakana come as 7-bit bytes here: 0x31 becomes 0xB1.
            stage.put(static_cast<unsigned char>(b + 0x80));
            ++i;
        } else if (b == kShiftOut) {
            katakana = shiftedOut = true;
            kanji = false;
            ++i;
        } else {
            stage.put(b);
            ++i;
        }
    }
}

void Japanese::shiftJisToEucJp(const unsigned char *in, uint32_t count, DataBuffer &out, bool toFullWidth)
{
    if (!in || !count)
        return;
    Stage stage(out);
    for (uint32_t i = 0; i < count;) {
        int s1 = in[i], s2 = 0;
        uint32_t used = 1;
        if (isHalfWidthKana(static_cast<unsigned char>(s1))) {
            if (!toFullWidth) {
                stage.put(0x8E);
                stage.put(static_cast<unsigned char>(s1));
                ++i;
                continue;
            }
            // s1 and s2 now hold a full-width Shift_JIS pair, so the kana joins the double-byte
            // path below; used covers the kana and a joined mark.
            used += static_cast<uint32_t>(halfToFullWidth(in + i + 1, count - i - 1, s1, s2, kShiftJisInput));
        } else if (isLead(static_cast<unsigned char>(s1))) {
            if (i + 1 >= count)
                break;
            s2 = in[i + 1];
            used = 2;
            // A trail byte outside 0x40..0xFC is copied with its lead, as the arithmetic holds
            // only for real pairs.
            if (s2 < 0x40 || s2 > 0xFC) {
                stage.put(static_cast<unsigned char>(s1));
                stage.put(static_cast<unsigned char>(s2));
                i += 2;
                continue;
            }
        } else {
            stage.put(static_cast<unsigned char>(s1));
            ++i;
            continue;
        }
        unsigned char j1, j2;
        shiftJisToJis(s1, s2, j1, j2);
        // 0x82 0xA0 becomes JIS 0x24 0x22 and then 0xA4 0xA2.
        stage.put(static_cast<unsigned char>(j1 + 0x80));
        stage.put(static_cast<unsigned char>(j2 + 0x80));
        i += used;
    }
}

void Japanese::eucJpToShiftJis(const unsigned char *in, uint32_t count, DataBuffer &out, bool toFullWidth)
{
    if (!in || !count)
        return;
    Stage stage(out);
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        if (b >= 0xA1 && b <= 0xFE) {
            if (i + 1 >= count)
                break;
            const unsigned char t = in[i + 1];
            if (t >= 0xA1 && t <= 0xFE) {
                unsigned char s1, s2;
                jisToShiftJis(b - 0x80, t - 0x80, s1, s2);
                stage.put(s1);
                stage.put(s2);
            } else {
                stage.put(b);
                stage.put(t);
            }
            i += 2;
        } else if (b == 0x8E) {
            if (i + 1 >= count)
                break;
            const unsigned char k = in[i + 1];
            // Moves past the kana before halfToFullWidth is called, since that looks for the sound
            // mark at in + i.
            i += 2;
            if (!isHalfWidthKana(k)) {
                stage.put(b);
                stage.put(k);
            } else if (!toFullWidth) {
                stage.put(k);
            } else {
                int c1 = k, c2 = 0;
                i += static_cast<uint32_t>(halfToFullWidth(in + i, count - i, c1, c2, kEucJpInput));
                stage.put(static_cast<unsigned char>(c1));
                stage.put(static_cast<unsigned char>(c2));
            }
        } else {
            stage.put(b);
            ++i;
        }
    }
}
