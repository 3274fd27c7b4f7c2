// The screen buffer as a host's picture: palette indices written out as
// 32-bit pixels of the 16 colours (palette.h), each screen pixel a square of
// a whole number of picture pixels. The window writes into its own pixels at
// its scale, the page into the canvas's at 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace quorvin {

// Writes `area` of the screen scaled by `scale`: screen pixel (x, y) becomes a
// square of `colours[index & 15]` whose top left is at
// to + ((y - area.y1) * scale) * pitch bytes + (x - area.x1) * scale pixels.
void WriteScaledArea(const ScreenBuffer& screen, const ScreenArea& area, int scale,
                     const std::array<std::uint32_t, 16>& colours, std::uint32_t* to,
                     std::ptrdiff_t pitch);

}  // namespace quorvin
