// Observes one heap block at the moment it is freed, through the sanitizer's
// free hook, so a test can check that a secret was wiped before its memory
// went back to the allocator. Without a sanitizer runtime the watch is unavailable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                          void (*)(const volatile void *))
    __attribute__((weak));

class FreeWatch {
public:
    static bool available() { return installHooks(); }

    // Watches the block at p of n bytes until it is freed.
    static void watch(const void *p, size_t n)
    {
        installHooks();
        state().seen.store(false);
        state().size = n;
        state().bytes.assign(n, 0);
        state().block.store(p);
    }

    // Whether the watched block was freed, and whether all its bytes were then zero.
    static bool wasFreed() { return state().seen.load(); }
    static bool wasZeroWhenFreed()
    {
        for (unsigned char b : state().bytes)
            if (b)
                return false;
        return true;
    }

private:
    struct State {
        std::atomic<const void *> block{nullptr};
        std::atomic<bool> seen{false};
        size_t size = 0;
        std::vector<unsigned char> bytes;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void onMalloc(const volatile void *, size_t) {}
    static void onFree(const volatile void *p)
    {
        const void *expected = const_cast<const void *>(p);
        if (!p || !state().block.compare_exchange_strong(expected, nullptr))
            return;
        std::memcpy(state().bytes.data(), const_cast<const void *>(p), state().size);
        state().seen.store(true);
    }
    static bool installHooks()
    {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        return installed;
    }
};

// Skips a test that needs the watch when the build has no sanitizer.
#define REQUIRE_FREE_WATCH()                                                                                \
    do {                                                                                                    \
        if (!FreeWatch::available())                                                                        \
            GTEST_SKIP() << "needs a sanitizer build (free hooks)";                                         \
    } while (0)
