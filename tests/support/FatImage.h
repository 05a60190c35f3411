#pragma once
// FAT images for the tests, made by mkfs.fat, filled by mtools and checked by
// fsck.fat.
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

} // namespace zdtest
