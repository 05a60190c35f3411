#pragma once
// FAT images for the tests, made by mkfs.fat, filled by mtools, checked by
// fsck.fat and mounted through fusefat.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/Command.h"

namespace zdtest {

// mkfs.fat -C <options> <image> <kib> (kib 0: on the existing file); throws
// CommandFailed when mkfs.fat fails.
void makeFatImage(const std::string &image, const std::string &options, uint32_t kib);

// An mtools command ("mcopy", "mmd", ...) on the image with MTOOLS_SKIP_CHECK=1,
// standard error merged into the output.
CommandResult mtools(const std::string &tool, const std::string &image, const std::string &args);
// The same as a fixture step: throws CommandFailed unless it succeeds.
std::string mustMtools(const std::string &tool, const std::string &image, const std::string &args);

// fsck.fat -n output; *clean set when it exits 0 and reports nothing to repair.
std::string fsckReport(const std::string &image, bool *clean);

// fusefat in the foreground on an image. Unmounting a writable mount waits
// until fusefat has exited, so that everything it wrote is in the image.
class FusefatMount {
public:
    FusefatMount() = default;
    ~FusefatMount() { unmount(); }
    FusefatMount(const FusefatMount &) = delete;
    FusefatMount &operator=(const FusefatMount &) = delete;

    // False with the reason in why() when FUSE or fusefat is not at hand.
    bool mount(const std::string &image, const std::string &folder, bool writable);
    bool unmount();
    bool mounted() const { return m_mounted; }
    const std::string &why() const { return m_why; }

private:
    std::string m_folder;
    bool m_writable = false;
    pid_t m_pid = 0;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace zdtest
