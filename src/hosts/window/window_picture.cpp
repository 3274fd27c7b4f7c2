/*
 * Integer arithmetic that centres the scaled screen in a window, then finds the screen pixels that
 * fit, as ranges including both ends.
 */
#include "window_picture.h"

#include <algorithm>

namespace quorvin {

ScreenPlacement PlaceScreen(int window_width, int window_height) {
  // 1920 x 1080 gives min(3, 2) = 2, left 320, top 60; a smaller window's 0 becomes 1, since
  // VisibleRange divides by it.
  const int scale = std::max(1, std::min(window_width / ScreenWidth, window_height / ScreenHeight));
  return ScreenPlacement{.scale = scale,
                         .left = (window_width - ScreenWidth * scale) / 2,
                         .top = (window_height - ScreenHeight * scale) / 2};
}

namespace {

// The screen pixels [first, last] along one axis whose squares lie wholly
// inside [0, window_size) when the screen starts at window pixel `start`.
void VisibleRange(int start, int scale, int window_size, int screen_size, int& first, int& last) {
  // Rounds up to skip a cut square; a 600-wide window has start -20 and shows 20 to 619.
  first = start >= 0 ? 0 : (-start + scale - 1) / scale;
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

// Areas that do not meet give a first coordinate above the last.
ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b) {
  return ScreenArea{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                    std::min(a.y2, b.y2)};
}

}  // namespace quorvin
