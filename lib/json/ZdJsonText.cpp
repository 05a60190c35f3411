/*
 * Stores a text in one of its forms and reads any of them back as bytes and a length. The form
 * byte lives outside the union and tells which member is valid, so the two must change together.
 * Spans are resolved through the owner's document at each read.
 */
#include "json/ZdJsonText.h"

#include <cstdlib>
#include <cstring>

#include "json/ZdJsonDoc.h"

bool _zdJsonText::setCopy(uint8_t &form, const char *text, uint32_t n)
{
    if (!text)
        n = 0;
    // 15 bytes and the terminator fill inlineText; a 16-byte text takes a 17-byte heap block.
    if (n <= kMaxInline) {
        if (n)
            std::memcpy(inlineText, text, n);
        inlineText[n] = 0;
        form = kInline;
        return true;
    }
    char *block = static_cast<char *>(std::malloc(size_t(n) + 1));
    if (!block) {
        setEmpty(form);
        return false;
    }
    std::memcpy(block, text, n);
    block[n] = 0;
    heap.ptr = block;
    heap.length = n;
    form = kHeap;
    return true;
}

void _zdJsonText::release(uint8_t &form)
{
    if (form == kHeap)
        std::free(heap.ptr);
    setEmpty(form);
}

bool _zdJsonText::raw(uint8_t form, const _zdJsonBase &owner, const char *&bytes, uint32_t &n) const
{
    switch (form) {
    case kInline:
        bytes = inlineText;
        n = uint32_t(std::strlen(inlineText));
        return true;
    case kHeap:
        bytes = heap.ptr;
        n = heap.length;
        return true;
    case kSpan: {
        const _zdJsonDoc *doc = owner.doc();
        return doc && doc->spanBytes(span, bytes, n);
    }
    // Other codes, such as a value's array and object kinds, hold no text.
    default:
        return false;
    }
}

bool _zdJsonText::equals(uint8_t form, const _zdJsonBase &owner, const char *text, uint32_t n) const
{
    const char *bytes;
    uint32_t len;
    return raw(form, owner, bytes, len) && len == n && (n == 0 || std::memcmp(bytes, text, n) == 0);
}
