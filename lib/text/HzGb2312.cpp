/*
 * Turns HZ text into 8-bit GB2312 and back by adding or taking off 0x80 on both bytes of a pair,
 * without a table. Each direction is one pass that carries a single mode flag, starting in ASCII,
 * and appends through a TextStage on the caller's buffer.
 */
#include "text/HzGb2312.h"

#include "text/TextStage.h"

namespace {

bool isGbByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }
bool isHzByte(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

} // namespace

void hzToGb2312(const unsigned char *in, uint32_t count, DataBuffer &out)
{
    if (!in || !count)
        return;
    TextStage<256> stage(out);
    bool gb = false;
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        // At the last byte next is 0, which fails isHzByte, so an unpaired byte in GB mode falls
        // to the single-byte branch.
        const unsigned char next = i + 1 < count ? in[i + 1] : 0;
        if (b == '~' && i + 1 < count) {
            // "~~" a tilde, "~{" and "~}" switch modes, "~" before a line break joins lines.
            if (next == '~' && !gb)
                stage.put('~');
            else if (next == '{' || next == '}')
                gb = next == '{';
            else if (next != '\n' && !gb)
                stage.put(next);
            i += 2;
        } else if (gb && isHzByte(b) && isHzByte(next)) {
            stage.put(static_cast<unsigned char>(b + 0x80));
            stage.put(static_cast<unsigned char>(next + 0x80));
            i += 2;
        } else {
            // A line end returns to ASCII, so a missing "~}" spoils no more than its own line.
            if (b == '\r' || b == '\n')
                gb = false;
            if (b != '~')
                stage.put(b);
            ++i;
        }
    }
}

bool gb2312ToHz(const unsigned char *in, uint32_t count, DataBuffer &out)
{
    if (!in || !count)
        return true;
    TextStage<256> stage(out);
    bool gb = false, whole = true;
    // Writes an escape only when the mode changes, so neighbouring pairs share one "~{".
    auto setMode = [&](bool toGb) {
        if (gb != toGb) {
            stage.put('~');
            stage.put(toGb ? '{' : '}');
        }
        gb = toGb;
    };
    for (uint32_t i = 0; i < count;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            setMode(false);
            stage.put(b);
            if (b == '~')
                stage.put('~');
            ++i;
            continue;
        }
        if (i + 1 < count && isGbByte(b) && isGbByte(in[i + 1])) {
            setMode(true);
            stage.put(static_cast<unsigned char>(b - 0x80));
            stage.put(static_cast<unsigned char>(in[i + 1] - 0x80));
        } else {
            // A GBK code outside GB2312 has no HZ form.
            whole = false;
        }
        i += 2;
    }
    setMode(false);
    // flush() stands first so that it runs even when a code was left out.
    return stage.flush() && whole;
}
