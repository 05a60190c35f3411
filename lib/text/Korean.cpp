/*
 * Converts Korean text between the 7-bit form, where Shift Out and Shift In frame the double-byte
 * runs, and the 8-bit form, where both bytes of a pair are 0x80 higher. Each direction is one pass
 * with a shifted flag, and no pair is looked up in a table.
 */
#include "text/Korean.h"

#include "text/TextStage.h"

namespace {

constexpr unsigned char kEsc = 0x1B, kShiftOut = 0x0E, kShiftIn = 0x0F;
const unsigned char kDesignator[4] = {kEsc, '$', ')', 'C'};

} // namespace

void Korean::iso2022KrToEucKr(const unsigned char *in, uint32_t count, DataBuffer &out)
{
    if (!in || !count)
        return;
    TextStage<200> stage(out);
    bool shifted = false;
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        if (b == kEsc) {
            // The designator is dropped and also ends a shifted run. Any other ESC is dropped
            // alone, and the bytes after it are read as data.
            if (i + 3 < count && in[i + 1] == '$' && in[i + 2] == ')' && in[i + 3] == 'C') {
                shifted = false;
                i += 4;
            } else {
                ++i;
            }
        } else if (b == kShiftOut || b == kShiftIn) {
            shifted = b == kShiftOut;
            ++i;
        } else if (shifted) {
            if (i + 1 >= count)
                break;
            stage.put(static_cast<unsigned char>(b + 0x80));
            // 0x30 0x21 becomes 0xB0 0xA1.
            stage.put(static_cast<unsigned char>(in[i + 1] + 0x80));
            i += 2;
        } else {
            stage.put(b);
            ++i;
        }
    }
}

void Korean::eucKrToIso2022Kr(const unsigned char *in, uint32_t count, DataBuffer &out)
{
    if (!in || !count)
        return;
    TextStage<200> stage(out);
    stage.putBytes(kDesignator, sizeof(kDesignator));
    bool shifted = false;
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        if (b >= 0x80) {
            // Drops a lone last byte, yet still reaches the closing Shift In below.
            if (i + 1 >= count)
                break;
            if (!shifted)
                stage.put(kShiftOut);
            shifted = true;
            stage.put(static_cast<unsigned char>(b - 0x80));
            stage.put(static_cast<unsigned char>(in[i + 1] - 0x80));
            i += 2;
            continue;
        }
        // Line ends pass here too, so each line starts shifted in.
        if (shifted)
            stage.put(kShiftIn);
        shifted = false;
        stage.put(b);
        ++i;
    }
    // RFC 1557: the text ends in ASCII.
    if (shifted)
        stage.put(kShiftIn);
}
