// How a world fits the screen: the square cell size for its width and height.
// The one rule the drawing, the world file reader and the converter share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/font.h"
#include "platform/graphics.h"

namespace quorvin {

// The screen worlds are shown on: its largest x, and the height of the
// world's area above the status line's text row (640 x 480, an 8 x 8 font).
inline constexpr std::uint16_t ScreenMaxX = ScreenWidth - 1;
inline constexpr std::uint16_t WorldAreaHeight = ScreenHeight - 1 - GlyphHeight;

// The side in pixels of the square cells a w x h world is drawn with: the
// smaller of max_x div w and area_height div h. The largest x, not the width,
// is divided, so a world 640 cells wide does not fit. 0 when the world does
// not fit, and for a side of 0.
constexpr std::uint16_t CellSizeFor(std::uint32_t w, std::uint32_t h,
                                    std::uint32_t max_x = ScreenMaxX,
                                    std::uint32_t area_height = WorldAreaHeight) {
  if (w == 0 || h == 0) return 0;
  return static_cast<std::uint16_t>(std::min(max_x / w, area_height / h));
}

}  // namespace quorvin
