/*
 * Converts between UTF-16 and two 7-bit text forms in which characters that cannot stand for
 * themselves travel as base64 runs. One encoder and one decoder serve both forms; a Utf7Variant
 * supplies the shift character, the alphabet and the lookup tables. A conversion with something to
 * convert calls build first, which fills the tables once per variant, so the init functions merely
 * do that work early. Output collects in a TextStage, which is flushed before the result is
 * returned.
 */
#include "text/Utf7.h"

#include <cstring>
#include <mutex>

#include "core/buffers/DataBuffer.h"
#include "text/TextStage.h"

namespace {

const char kStandardDirect[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'(),-./:?";
const char kSpaces[] = " \t\r\n";
const char kOptional[] = "!\\\"#$%*;<=>@[]^`{|}";
const char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kModifiedAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// The tables are indexed by ASCII code and hold nothing usable until build has run; a 1 in a
// mustShift table sends the character into a base64 run.
struct Utf7Variant {
    char shift;
    const char *alphabet;
    bool modified;
    unsigned char mustShift[128];         // without the optional set
    unsigned char mustShiftOptional[128]; // with the optional set direct
    int16_t inverse[128];
    std::once_flag built;
};

Utf7Variant g_standard{'+', kStandardAlphabet, false, {}, {}, {}, {}};
Utf7Variant g_modified{'&', kModifiedAlphabet, true, {}, {}, {}, {}};

void markDirect(unsigned char *table, const char *chars)
{
    for (const char *c = chars; *c; ++c)
        table[static_cast<unsigned char>(*c)] = 0;
}

void build(Utf7Variant &v)
{
    std::call_once(v.built, [&v] {
        std::memset(v.mustShift, 1, sizeof(v.mustShift));
        if (v.modified) {
            // RFC 3501: every printable character but "&" stands for itself.
            for (int c = 0x20; c < 0x7F; ++c)
                v.mustShift[c] = c == '&';
        } else {
            markDirect(v.mustShift, kStandardDirect);
        }
        markDirect(v.mustShift, kSpaces);
        // Copied only after the direct characters and spaces are marked, since the optional table
        // is the strict one with more entries cleared.
        std::memcpy(v.mustShiftOptional, v.mustShift, sizeof(v.mustShift));
        markDirect(v.mustShiftOptional, kOptional);
        for (auto &x : v.inverse)
            x = -1;
        for (int i = 0; i < 64; ++i)
            v.inverse[static_cast<unsigned char>(v.alphabet[i])] = static_cast<int16_t>(i);
    });
}

bool encode(Utf7Variant &v, const DataBuffer &in, DataBuffer &out)
{
    const uint32_t units = in.getSize() / 2;
    if (units == 0)
        return true;
    build(v);
    const unsigned char *p = in.getData();
    // The modified form is for mailbox names: its direct set holds the optional characters.
    const unsigned char *mustShift = v.modified ? v.mustShiftOptional : v.mustShift;
    TextStage<256> stage(out);
    bool inRun = false;
    uint32_t bits = 0, nbits = 0;
    uint32_t i = 0;
    if ((p[0] | (p[1] << 8)) == 0xFEFF)
        i = 1;
    // The extra pass at i == units carries no character; it pads and closes a run still open at
    // the end of the input.
    for (; i <= units; ++i) {
        const bool end = i == units;
        const uint32_t r = end ? 0 : static_cast<uint32_t>(p[2 * i] | (p[2 * i + 1] << 8));
        // The range test has to come first, because the tables have 128 entries. Surrogates are
        // above 0x7F, so a pair simply goes into the run as two units.
        const bool shifted = !end && (r > 0x7F || mustShift[r]);
        if (shifted && !inRun) {
            stage.put(static_cast<unsigned char>(v.shift));
            // Outside a run the shift character is written as itself plus "-"; inside one it is
            // encoded like any other shifted unit.
            if (r == static_cast<unsigned char>(v.shift)) {
                stage.put('-');
                continue;
            }
            inRun = true;
            bits = nbits = 0;
        }
        if (inRun) {
            if (shifted) {
                // At most 4 bits are left from the previous unit, so 20 is the peak. U+00A3 alone
                // gives 16 bits: values 0 and 10, then 0011 padded to 12, hence "+AKM-" in the
                // standard form.
                bits = (bits << 16) | r;
                nbits += 16;
            } else if (nbits % 6) {
                bits <<= 6 - nbits % 6;
                nbits += 6 - nbits % 6;
            }
            while (nbits >= 6) {
                nbits -= 6;
                stage.put(static_cast<unsigned char>(v.alphabet[(bits >> nbits) & 0x3F]));
            }
            bits &= (1u << nbits) - 1;
            if (!shifted) {
                stage.put('-');
                inRun = false;
            }
        }
        if (!shifted && !end)
            stage.put(static_cast<unsigned char>(r));
    }
    stage.flush();
    return true;
}

bool decode(Utf7Variant &v, const DataBuffer &in, DataBuffer &out)
{
    const uint32_t n = in.getSize();
    if (n == 0)
        return true;
    build(v);
    const unsigned char *p = in.getData();
    TextStage<256> stage(out);
    bool ok = true, inRun = false, justOpened = false, wroteUnit = false;
    uint32_t bits = 0, nbits = 0;
    for (uint32_t i = 0; i <= n; ++i) {
        const bool end = i == n;
        const unsigned char c = end ? 0 : p[i];
        if (inRun) {
            if (!end && c < 0x80 && v.inverse[c] >= 0) {
                bits = (bits << 6) | static_cast<uint32_t>(v.inverse[c]);
                nbits += 6;
                justOpened = false;
                if (nbits >= 16) {
                    nbits -= 16;
                    stage.putUnit((bits >> nbits) & 0xFFFF);
                    bits &= (1u << nbits) - 1;
                    wroteUnit = true;
                }
                continue;
            }
            // Any other byte, or the end, closes the run.
            inRun = false;
            // A closing "-" is swallowed, as is "&" in the modified form; another byte falls
            // through and is handled as ordinary text.
            const bool absorbed = !end && (c == '-' || (v.modified && c == '&'));
            if (absorbed && c == '-' && justOpened)
                stage.putUnit(static_cast<unsigned char>(v.shift));
            else if (!wroteUnit)
                ok = false;
            // Bits left over are padding and must be zero: "+AKM-" leaves two zero bits after its
            // unit, while "+AKN-" leaves 01 and makes the result false.
            if (bits != 0)
                ok = false;
            if (absorbed || end)
                continue;
        }
        if (end)
            break;
        if (c == static_cast<unsigned char>(v.shift)) {
            inRun = justOpened = true;
            wroteUnit = false;
            bits = nbits = 0;
        } else if (c >= 0x80) {
            ok = false;
            stage.putUnit(static_cast<uint16_t>(static_cast<int8_t>(c)));
        } else if (c != 0) {
            stage.putUnit(c);
        }
    }
    // flush stands first so that the staged units reach out even when the input broke a rule.
    return stage.flush() && ok;
}

} // namespace

void initUtf7Tables() { build(g_standard); }
void initModifiedUtf7Tables() { build(g_modified); }

bool utf16ToUtf7(const DataBuffer &in, DataBuffer &out) { return encode(g_standard, in, out); }
bool utf16ToModifiedUtf7(const DataBuffer &in, DataBuffer &out) { return encode(g_modified, in, out); }
bool utf7ToUtf16(const DataBuffer &in, DataBuffer &out) { return decode(g_standard, in, out); }
bool modifiedUtf7ToUtf16(const DataBuffer &in, DataBuffer &out) { return decode(g_modified, in, out); }
