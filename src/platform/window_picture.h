// How the 640 x 480 screen sits in a window of any size: scaled by the largest
// whole number that fits, centred, with black borders. The window backend
// writes the screen's pixels through these straight into the window's own
// pixels, only the part that changed since the last frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace quorvin {

struct ScreenPlacement {
  int scale;  // each screen pixel is a scale x scale square, at least 1 x 1
  int left;   // window pixel of the screen's left edge; below 0 when it does not fit
  int top;
};

ScreenPlacement PlaceScreen(int window_width, int window_height);

// The part of the screen that falls inside the window.
ScreenArea VisibleScreenArea(const ScreenPlacement& placement, int window_width, int window_height);

// The pixels in both areas.
ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b);

// Writes `area` of the screen scaled by `scale`: screen pixel (x, y) becomes a
// square of `colours[index & 15]` whose top left is at
// to + ((y - area.y1) * scale) * pitch bytes + (x - area.x1) * scale pixels.
void WriteScaledArea(const ScreenBuffer& screen, const ScreenArea& area, int scale,
                     const std::array<std::uint32_t, 16>& colours, std::uint32_t* to,
                     std::ptrdiff_t pitch);

}  // namespace quorvin
