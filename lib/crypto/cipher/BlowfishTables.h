// Blowfish's published initial tables.
#pragma once

#include <cstdint>

// The 18 initial P words.
const uint32_t *blowfishInitialP();
// The 4 x 256 initial S-box words, S-box b entry k at index 256 * b + k.
const uint32_t *blowfishInitialS();
