// A stored JSON text (a member name or a scalar value), always in its
// JSON-escaped form: a span of the document's source, up to 15 bytes inline,
// or an owned heap copy. Members and values keep the form in a byte of their
// own, with the same codes.
#pragma once

#include <cstdint>

class _zdJsonBase;

struct _zdJsonSpan {
    uint32_t offset;
    uint32_t length;
};

union _zdJsonText {
    static constexpr uint8_t kSpan = 0;
    static constexpr uint8_t kInline = 1;
    static constexpr uint8_t kHeap = 2;
    static constexpr uint32_t kMaxInline = 15;

    char inlineText[16];
    struct {
        char *ptr;
        uint32_t length;
    } heap;
    _zdJsonSpan span;

    // The empty inline text.
    void setEmpty(uint8_t &form)
    {
        inlineText[0] = 0;
        form = kInline;
    }
    // Stores a copy (inline or on the heap); the old content must be freed
    // already. False, leaving the empty text, when memory runs out.
    bool setCopy(uint8_t &form, const char *text, uint32_t n);
    void setSpan(uint8_t &form, uint32_t offset, uint32_t n)
    {
        span.offset = offset;
        span.length = n;
        form = kSpan;
    }
    // Frees a heap copy and leaves the empty inline text.
    void release(uint8_t &form);
    // The stored bytes; false when a span does not lie inside the source of
    // the owner's document (looked up for spans only).
    bool raw(uint8_t form, const _zdJsonBase &owner, const char *&bytes, uint32_t &n) const;
    bool equals(uint8_t form, const _zdJsonBase &owner, const char *text, uint32_t n) const;
};
