// World files in memory, through the world file format's own reader and
// writer (files/world_format.h).
#pragma once

#include <string>
#include <string_view>

#include "files/world_format.h"

namespace quorvin {

// The bytes of the world file for `world`, as the program writes it.
std::string FormatWorldFile(const WorldImage& world);

// The world a world file of these bytes holds, read as the program reads it.
// Refuses (ConvertError), as the program would refuse it, a world too large
// for memory or for the screen and a malformed number in the header.
WorldImage ParseWorldFile(std::string_view bytes);

}  // namespace quorvin
