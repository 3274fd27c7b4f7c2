/*
 * Turns a rectangle of palette indices into 32-bit pixels, building the first picture row of each
 * screen row colour by colour and copying it for the remaining scale - 1 rows.
 */
#include "platform/screen_pixels.h"

#include <algorithm>
#include <cstring>

namespace quorvin {

void WriteScaledArea(const ScreenBuffer& screen, const ScreenArea& area, int scale,
                     const std::array<std::uint32_t, 16>& colours, std::uint32_t* to,
                     std::ptrdiff_t pitch) {
  if (area.Empty()) return;
  const int width = (area.x2 - area.x1 + 1) * scale;
  // The pitch counts bytes, so rows are stepped with a byte pointer; whatever lies between the
  // written width and the pitch stays untouched.
  auto* row_start = reinterpret_cast<std::uint8_t*>(to);
  for (int y = area.y1; y <= area.y2; ++y) {
    const std::uint8_t* from = screen.data() + static_cast<std::size_t>(y) * ScreenWidth;
    auto* first_row = reinterpret_cast<std::uint32_t*>(row_start);
    std::uint32_t* out = first_row;
    if (scale == 1) {
      for (int x = area.x1; x <= area.x2; ++x)
        *out++ = colours[from[x] & 0x0F];
    } else {
      for (int x = area.x1; x <= area.x2; ++x)
        out = std::fill_n(out, scale, colours[from[x] & 0x0F]);
    }
    row_start += pitch;
    // The other rows of the squares repeat the first.
    for (int copy = 1; copy < scale; ++copy, row_start += pitch)
      std::memcpy(row_start, first_row, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
}

}  // namespace quorvin
