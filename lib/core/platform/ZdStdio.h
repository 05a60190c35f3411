// The library's own printf/scanf pair. Every argument is passed as a pointer
// and read or written with the width its conversion letter names.
//
// Output: %s (the pointer is the string), %d (int32), %u (uint32), %b (uint8),
// %w (uint16), %x / %X (uint32, hex without leading zeros). Digits after '%'
// give a width: for %s a maximum; with a leading '0' numbers are zero-padded to
// it after any sign. Numbers are never cut and never padded with spaces; the
// buffer's size still cuts the output. "%%" is no escape.
//
// Input: %s (a StringBuffer), %u %d %b (decimal), %x %X (hex), %o (octal, no width).
#pragma once

#include <cstdint>

class _zdStdio {
public:
    _zdStdio() = delete;

    static void vsnprintf(char *buffer, uint32_t size, const char *format, uint32_t count,
                          const void *const *args);
    static void snprintf1(char *b, uint32_t n, const char *f, const void *a1)
    {
        const void *args[] = {a1};
        vsnprintf(b, n, f, 1, args);
    }
    static void snprintf2(char *b, uint32_t n, const char *f, const void *a1, const void *a2)
    {
        const void *args[] = {a1, a2};
        vsnprintf(b, n, f, 2, args);
    }
    static void snprintf3(char *b, uint32_t n, const char *f, const void *a1, const void *a2, const void *a3)
    {
        const void *args[] = {a1, a2, a3};
        vsnprintf(b, n, f, 3, args);
    }
    static void snprintf4(char *b, uint32_t n, const char *f, const void *a1, const void *a2, const void *a3,
                          const void *a4)
    {
        const void *args[] = {a1, a2, a3, a4};
        vsnprintf(b, n, f, 4, args);
    }
    static void snprintf5(char *b, uint32_t n, const char *f, const void *a1, const void *a2, const void *a3,
                          const void *a4, const void *a5)
    {
        const void *args[] = {a1, a2, a3, a4, a5};
        vsnprintf(b, n, f, 5, args);
    }
    static void snprintf6(char *b, uint32_t n, const char *f, const void *a1, const void *a2, const void *a3,
                          const void *a4, const void *a5, const void *a6)
    {
        const void *args[] = {a1, a2, a3, a4, a5, a6};
        vsnprintf(b, n, f, 6, args);
    }
    static void snprintf7(char *b, uint32_t n, const char *f, const void *a1, const void *a2, const void *a3,
                          const void *a4, const void *a5, const void *a6, const void *a7)
    {
        const void *args[] = {a1, a2, a3, a4, a5, a6, a7};
        vsnprintf(b, n, f, 7, args);
    }

    // Returns the number of fields converted.
    static uint32_t vsscanf(const char *input, const char *format, uint32_t count, void *const *args);
    static uint32_t sscanf1(const char *in, const char *f, void *a1)
    {
        void *args[] = {a1};
        return vsscanf(in, f, 1, args);
    }
    static uint32_t sscanf2(const char *in, const char *f, void *a1, void *a2)
    {
        void *args[] = {a1, a2};
        return vsscanf(in, f, 2, args);
    }
    static uint32_t sscanf3(const char *in, const char *f, void *a1, void *a2, void *a3)
    {
        void *args[] = {a1, a2, a3};
        return vsscanf(in, f, 3, args);
    }
    static uint32_t sscanf4(const char *in, const char *f, void *a1, void *a2, void *a3, void *a4)
    {
        void *args[] = {a1, a2, a3, a4};
        return vsscanf(in, f, 4, args);
    }
    static uint32_t sscanf5(const char *in, const char *f, void *a1, void *a2, void *a3, void *a4, void *a5)
    {
        void *args[] = {a1, a2, a3, a4, a5};
        return vsscanf(in, f, 5, args);
    }
    static uint32_t sscanf6(const char *in, const char *f, void *a1, void *a2, void *a3, void *a4, void *a5,
                            void *a6)
    {
        void *args[] = {a1, a2, a3, a4, a5, a6};
        return vsscanf(in, f, 6, args);
    }
    static uint32_t sscanf7(const char *in, const char *f, void *a1, void *a2, void *a3, void *a4, void *a5,
                            void *a6, void *a7)
    {
        void *args[] = {a1, a2, a3, a4, a5, a6, a7};
        return vsscanf(in, f, 7, args);
    }
    static uint32_t sscanf8(const char *in, const char *f, void *a1, void *a2, void *a3, void *a4, void *a5,
                            void *a6, void *a7, void *a8)
    {
        void *args[] = {a1, a2, a3, a4, a5, a6, a7, a8};
        return vsscanf(in, f, 8, args);
    }

    // One output field: cursor is just after the '%' and moves past the letter
    // on success. Returns the bytes written (with a NUL after them), 0 for an
    // unknown letter (the cursor then stays).
    static uint32_t formatField(char *out, uint32_t room, const char *&cursor, const void *arg);
    // One input field: both cursors advance on success.
    static bool scanField(const char *&input, const char *&format, void *arg);
};
