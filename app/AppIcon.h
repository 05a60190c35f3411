#pragma once
// The program's icon: a flag on a green, drawn at any size.
#include <cstdint>

// Fills size x size ARGB pixels.
void RenderAppIcon(int size, uint32_t *argb);
