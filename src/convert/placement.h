// From patterns to worlds and back: the world's size, its limits, and the
// pattern centred in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "display/cells.h"

namespace quorvin {

// The screen the program shows worlds on: its largest x and the height of its
// world area above the status line (640 x 480, 8 x 8 font).
inline constexpr std::uint16_t ScreenMaxX = 639;
inline constexpr std::uint16_t ScreenAreaHeight = 471;

// Dead cells on each side of a pattern when no world size is asked for: room
// for a few generations of gliders before they wrap round.
inline constexpr std::uint32_t DefaultMargin = 10;

// A whole world as the world file holds it.
struct WorldImage {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // One byte per cell, row by row: 1 alive, 0 dead.
  std::vector<std::uint8_t> live;
  std::int32_t generation = 0;
  std::uint16_t step_delay = 0;
  DrawStyle style = DrawStyle::Block;

  // Cell (x, y), 1-based as in the world store.
  bool Alive(std::uint16_t x, std::uint16_t y) const {
    return live[static_cast<std::size_t>(y - 1) * width + (x - 1)] != 0;
  }
};

// Why a world of w x h cells cannot be made or shown, or empty when it can:
// it needs at least one row and column, fewer than 65528 cells, and a cell
// size of at least one pixel (min(ScreenMaxX div w, ScreenAreaHeight div h)).
std::string WorldSizeProblem(std::uint32_t w, std::uint32_t h);

struct WorldSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the user asked for; unset fields take the defaults.
struct PlacementRequest {
  std::optional<WorldSize> size;        // --size
  std::optional<std::uint32_t> margin;  // --margin
};

// The world for a pattern: the size asked for, else the pattern's torus, else
// its box plus the margin on every side (by default the largest margin up to
// DefaultMargin that still gives a world that can be shown). The pattern is
// centred (the spare cells split with the odd one on the right and below).
// The generation is the pattern's; delay and style keep their defaults.
// Refuses, naming the size and where it came from, a world that
// WorldSizeProblem refuses and a pattern larger than the world.
WorldImage PlacePattern(const Pattern& pattern, const PlacementRequest& request);

// The whole world as a pattern on the torus of its size.
Pattern PatternOfWorld(const WorldImage& world);

}  // namespace quorvin
