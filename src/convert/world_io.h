// World files through the program's own reader and writer (LoadWorld and
// SaveWorld), run headless on the scripted backend.
#pragma once

#include <string>
#include <string_view>

#include "convert/placement.h"

namespace quorvin {

// The bytes of the world file that the program writes for `world`.
std::string FormatWorldFile(const WorldImage& world);

// The world that the program reads from a world file of these bytes. Refuses,
// as the program would end, a world too large for memory or for the screen,
// and a malformed number in the header.
WorldImage ParseWorldFile(std::string_view bytes);

}  // namespace quorvin
