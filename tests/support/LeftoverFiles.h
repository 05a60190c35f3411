// What a writer killed before its rename leaves: temporary files of a target,
// named as this process's next writes would name theirs (a later process may
// get a dead writer's pid).
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/WholeFile.h"

namespace zdtest {

inline constexpr const char *kLeftoverText = "left by a killed writer";

// Plants count temporary files of each file in folder for the next serials
// (the next write's own name among them); their paths.
inline std::vector<std::string> plantLeftovers(const std::string &folder, std::initializer_list<const char *> files,
                                               int count = 3)
{
    std::vector<std::string> paths;
    const uint64_t last = win32::wholefile::lastTemporarySerial();
    for (const char *file : files) {
        for (int k = 1; k <= count; ++k) {
            paths.push_back(win32::wholefile::temporaryPath(folder + "/" + file, last + uint64_t(k)));
            std::ofstream(paths.back(), std::ios::binary) << kLeftoverText;
        }
    }
    return paths;
}

// The paths of those still holding what was planted.
inline std::vector<std::string> untouchedLeftovers(const std::vector<std::string> &paths)
{
    std::vector<std::string> kept;
    for (const std::string &p : paths) {
        std::ifstream in(p, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), {}) == kLeftoverText)
            kept.push_back(p);
    }
    return kept;
}

} // namespace zdtest
