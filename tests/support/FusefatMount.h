#pragma once
// A FAT image mounted through fusefat for the tests.
#include <sys/types.h>

#include <string>

namespace zdtest {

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
