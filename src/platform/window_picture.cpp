/*
 * Fits the screen into a window and writes its pixels there. A placement worked out from the
 * window's size gives the visible part of the screen, and intersecting that with another area
 * narrows what has to be written. Areas include both their end coordinates throughout.
 */
#include "platform/window_picture.h"

#include <algorithm>
#include <cstring>

namespace quorvin {

ScreenPlacement PlaceScreen(int window_width, int window_height) {
  // A 1500 x 1000 window gets scale 2 and left (1500 - 1280) / 2 = 110. A window 600 wide still
  // gets scale 1, so left becomes -20 and both sides are cut off.
  const int scale = std::max(1, std::min(window_width / ScreenWidth, window_height / ScreenHeight));
  return ScreenPlacement{.scale = scale,
                         .left = (window_width - ScreenWidth * scale) / 2,
                         .top = (window_height - ScreenHeight * scale) / 2};
}

namespace {

// The screen pixels [first, last] along one axis whose squares lie wholly
// inside [0, window_size) when the screen starts at window pixel `start`.
void VisibleRange(int start, int scale, int window_size, int screen_size, int& first, int& last) {
  // Rounds up, so that a square cut by the near edge is left out; start -20 at scale 1 gives 20.
  first = start >= 0 ? 0 : (-start + scale - 1) / scale;
  // Rounds down for the far edge: window size 600 with start -20 gives min(640, 620) - 1 = 619.
  // When nothing fits, last ends up below first.
  last = std::min(screen_size, (window_size - start) / scale) - 1;
}

}  // namespace

ScreenArea VisibleScreenArea(const ScreenPlacement& placement, int window_width,
                             int window_height) {
  ScreenArea area{};
  VisibleRange(placement.left, placement.scale, window_width, ScreenWidth, area.x1, area.x2);
  VisibleRange(placement.top, placement.scale, window_height, ScreenHeight, area.y1, area.y2);
  return area;
}

ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b) {
  // Areas that do not overlap give a start beyond the end: columns 0-9 and 20-29 give x1 = 20, x2
  // = 9.
  return ScreenArea{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                    std::min(a.y2, b.y2)};
}

void WriteScaledArea(const ScreenBuffer& screen, const ScreenArea& area, int scale,
                     const std::array<std::uint32_t, 16>& colours, std::uint32_t* to,
                     std::ptrdiff_t pitch) {
  if (area.Empty()) return;
  const int width = (area.x2 - area.x1 + 1) * scale;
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
