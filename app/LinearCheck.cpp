/*
 * Edits extensions and characters of narrow texts in place and makes checked copies of files. The
 * two extension functions share lastDotOrZero, and CopyToTemporary reports success only when the
 * bytes counted by copyChunks match the sizes of both files.
 */
#include "app/LinearCheck.h"

#include "platform/win32/CrtFiles.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kChunkSize = 1024;

// Position of the last '.' at position 1 or later; 0 when there is none.
size_t lastDotOrZero(const char *text)
{
    // A dot at position 0 is passed over, so ".ini" counts as having no extension and 0 is free to
    // mean "none".
    for (size_t at = std::strlen(text); at-- > 1;)
        if (text[at] == '.')
            return at;
    return 0;
}

bool copyChunks(std::FILE *from, std::FILE *to, long &copied)
{
    char chunk[kChunkSize];
    copied = 0;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, from);
        if (got == 0)
            return !std::ferror(from);
        if (std::fwrite(chunk, 1, got, to) != got)
            return false;
        copied += static_cast<long>(got);
    }
}

long fileSize(std::FILE *file)
{
    return std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
}

} // namespace

const char *FindExtension(const char *text)
{
    size_t dot = lastDotOrZero(text);
    return dot ? text + dot + 1 : text;
}

void ReplaceExtension(char *text, size_t capacity, const char *newExtension)
{
    size_t at = lastDotOrZero(text);
    at = at ? at + 1 : 1;
    // The bound keeps the last byte of the buffer untouched. A shorter extension leaves the old
    // tail: "x" over "A.001" gives "A.x01".
    for (size_t i = 0; newExtension[i] && at + i + 1 < capacity; ++i)
        text[at + i] = newExtension[i];
}

int ReplaceChar(char *text, char from, char to)
{
    int length = 0;
    for (; text[length]; ++length)
        if (text[length] == from)
            text[length] = to;
    return length;
}

CopyOutcome CopyToTemporary(const char *source, const char *temporary)
{
    std::FILE *from = win32::crtOpen(source, "rb");
    if (!from)
        return CopyOutcome::SourceMissing;
    std::FILE *to = win32::crtOpen(temporary, "wb");
    if (!to) {
        std::fclose(from);
        return CopyOutcome::TargetFailed;
    }
    long copied = 0;
    bool ok = copyChunks(from, to, copied) && win32::crtCommit(to);
    ok = ok && fileSize(from) == copied && fileSize(to) == copied;
    std::fclose(from);
    // fclose stands first so that it runs even after a failure; its own result counts because
    // closing may still write buffered data.
    ok = std::fclose(to) == 0 && ok;
    if (!ok)
        win32::crtRemove(temporary);
    return ok ? CopyOutcome::Copied : CopyOutcome::CopyFailed;
}
