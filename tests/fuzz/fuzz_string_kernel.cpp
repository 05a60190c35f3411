// Feeds outside text to the string kernel's parsers and rewriters: the first
// byte picks the operation, the rest is its input. Reversible rewrites must
// give the input back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/containers/ZdHashMap.h"

namespace {

// Traps rather than asserts, so a broken promise ends the run as a crash even in a build with
// NDEBUG.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void splitAndFields(const StringBuffer &text)
{
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    text.split(parts, ',', true, true);
    text.splitLines(parts, true, false);
    text.tokenize(parts, "(),;");
    // Each field after the first needs a comma, so n bytes hold at most n + 1 fields: ",," has 2
    // bytes and 3 fields.
    check(text.countFields(',', true, true) <= text.getSize() + 1);
    StringBuffer field, copy;
    copy.setSb(text);
    // getField reads the untouched text while copy is edited and shrunk under the same index. On
    // short input the fixed indexes 0 to 3 also go past the last field.
    for (uint32_t i = 0; i < 4; ++i) {
        text.getField(i, ',', true, true, field);
        copy.setField(i, ',', true, true, "v");
        copy.removeField(i, ',', false, false);
    }
    StringBuffer name, value;
    text.splitNameValue(name, value, true);
}

void rewrites(const StringBuffer &text)
{
    StringBuffer json;
    json.setSb(text);
    check(json.jsonEscape());
    // Only text without a NUL byte has to survive the round trip; for the rest, escaping merely
    // has to succeed.
    if (!std::memchr(text.getString(), 0, text.getSize())) {
        StringBuffer back;
        check(StringBuffer::decodeJsonEscapes(json.getString(), json.getSize(), back));
        check(back.equalsSb(text));
    }
    StringBuffer scrambled;
    scrambled.setSb(text);
    scrambled.permuteBytes();
    scrambled.unpermuteBytes();
    check(std::memcmp(scrambled.getString(), text.getString(), text.getSize()) == 0);
    // These edits run as a chain, each on what the one before left. No result is compared, so only
    // a crash or a sanitizer report counts here.
    StringBuffer edits;
    edits.setSb(text);
    edits.urlEncodeKeepPath();
    edits.decodeHtmlEntitiesUtf8();
    edits.escapeMarkupKeepEntities();
    edits.linkifyUrls();
    edits.collapseWhitespace();
    edits.trimWhitespace();
    edits.expandEnvVars();
    _zdHashMap map;
    map.insertStr("a", "\"\\x");
    // The raw input is put back so that substituteVars doesn't see text already changed by the
    // chain. The map's one value holds a quote and a backslash.
    edits.setSb(text);
    edits.substituteVars(map, 22);
}

void decoders(const StringBuffer &text)
{
    static const char *const names[] = {"base64", "base64url", "modBase64", "hex", "fingerprint", "url",
                                        "json",   "declist",   "qp",        "base32", "base58", "decimal",
                                        "eda",    "utf-8",     "shift_jis", "nosuch"};
    // A fresh buffer for each name keeps one decoder's output out of the next one's.
    for (const char *name : names) {
        DataBuffer db;
        db.appendEncoded(text.getString(), name);
    }
    DataBuffer xml;
    xml.append(text.getString(), text.getSize());
    LogNull log;
    xml.convertXmlToUtf8(log);
    DataBuffer padded;
    // One buffer goes through all four calls, so the later ones work on whatever the earlier ones
    // left.
    padded.append(text.getString(), text.getSize());
    padded.removePadding(0, 16);
    padded.checkTlsPadding(log);
    padded.composeLatinDiacritics();
    padded.removeAnsiColorCodes();
}

void xstrings(const StringBuffer &text)
{
    // The positions below are fixed, so short or empty text makes them point past its end.
    XString x;
    x.setFromUtf8N(text.getString(), text.getSize());
    x.equalsIgnoreCaseUtf8(text.getString());
    x.indexOfUtf8("a");
    x.toUpperCase();
    XString part;
    x.substring(1, 3, part);
    x.removeChunk(1, 2);
    x.obfuscate();
    x.unobfuscate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte is the selector, so empty input has to be turned away before data[0] is read.
    // An input of one byte is accepted and runs its operation on empty text.
    if (size < 1 || size > 4096)
        return 0;
    StringBuffer text;
    text.appendN(data + 1, static_cast<uint32_t>(size - 1));
    // The remainder keeps every byte value usable: 6 gives 2 and runs decoders, 7 gives 3 and runs
    // xstrings.
    switch (data[0] % 4) {
    case 0: splitAndFields(text); break;
    case 1: rewrites(text); break;
    case 2: decoders(text); break;
    default: xstrings(text); break;
    }
    return 0;
}
